/*
 * Tests whether boxes and spheres can matter to a view, by standing in its volume or by throwing a
 * shadow into it. The sun's test has to be fitted first: fit() turns the view volume into a convex
 * outline on the plane across the light, and each query is then reduced to a rectangle on that
 * plane and compared with it. Until then there is no outline and every overlap query answers true.
 */
#include "view_volume.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/small_sort.hpp"

namespace engine::platform {

namespace {

std::array<float, 4> clipPoint(const Matrix4x4& m, Vector3 p) {
    return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
            m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
            m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3),
            m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3)};
}

}  // namespace

// Counts, for each clip plane, the corners beyond it, and rejects the box only when all eight are
// beyond the same one. A box outside the volume but beyond no single plane still passes, so true
// means "may be visible".
bool visible(const Bounds& b, const Matrix4x4& viewProj) {
    int outside[6] = {};
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 p{(corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y,
                        (corner & 4) ? b.max.z : b.min.z};
        // Compared with w undivided, so corners behind the eye, where w is negative, are not
        // mirrored into view.
        const auto c = clipPoint(viewProj, p);
        outside[0] += c[0] < -c[3];
        outside[1] += c[0] > c[3];
        outside[2] += c[1] < -c[3];
        outside[3] += c[1] > c[3];
        outside[4] += c[2] < -c[3];
        outside[5] += c[2] > c[3];
    }
    return std::none_of(std::begin(outside), std::end(outside), [](int n) { return n == 8; });
}

// The axes are the columns, whose lengths a rotation leaves alone: a scale of (1, 3, 2) gives 3
// however the object is turned.
float largestScale(const Matrix4x4& m) {
    return std::max({Vector3{m(0, 0), m(1, 0), m(2, 0)}.magnitude(), Vector3{m(0, 1), m(1, 1), m(2, 1)}.magnitude(),
                     Vector3{m(0, 2), m(1, 2), m(2, 2)}.magnitude()});
}

Frustum::Frustum(const Matrix4x4& m) {
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const float sign = side == 0 ? 1.0f : -1.0f;
            auto& p = planes[static_cast<size_t>(axis * 2 + side)];
            // Inside means -w <= x <= w, and the same for y and z. For axis 0, side 0 that is x +
            // w >= 0, so the plane is row 3 plus row 0; side 1 subtracts.
            for (int column = 0; column < 4; ++column)
                p[static_cast<size_t>(column)] = m(3, column) + sign * m(axis, column);
            // Dividing the offset along with the normal makes the plane equation a distance, which
            // touches() can compare with a radius.
            const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            if (length > 0)
                for (float& v : p) v /= length;
        }
}

bool Frustum::touches(Vector3 c, float radius) const {
    for (const auto& p : planes)
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius) return false;
    return true;
}

// The camera's view volume seen from the sun: its outline, projected along the light onto the
// plane across it (the hull of its eight corners' shadows). A caster whose own outline there
// misses it can shadow nothing in view.
void SunFootprint::fit(const Matrix4x4& cameraViewProj, Vector3 right, Vector3 up, float margin) {
    // Set before any point is projected, because across() reads both axes.
    right_ = right;
    up_ = up;
    margin_ = margin;
    const Matrix4x4 toWorld = cameraViewProj.inverse();
    std::array<Vector2, 8> points{};
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 clip{(corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f};
        points[static_cast<size_t>(corner)] = across(toWorld.multiplyPoint(clip));
    }
    // Andrew's monotone chain: the lower hull, then the upper, counter-clockwise.
    insertionSort(points.begin(), points.end(),
                  [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Positive for a left turn at a. Dropping turns of 0 as well removes repeated and collinear
    // points, so a flat outline ends with fewer than three corners.
    const auto turn = [](Vector2 o, Vector2 a, Vector2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    size_t k = 0;
    std::array<Vector2, 16> hull{};
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // Starts at the second-last point, as the last already ends the lower hull; `lower` keeps this
    // pass from popping that hull's points.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    count_ = k > 1 ? k - 1 : k;  // the last point repeats the first
    std::copy_n(hull.begin(), count_, hull_.begin());
    hullLo_ = hullHi_ = hull_[0];
    for (size_t i = 1; i < count_; ++i) {
        hullLo_ = {std::min(hullLo_.x, hull_[i].x), std::min(hullLo_.y, hull_[i].y)};
        hullHi_ = {std::max(hullHi_.x, hull_[i].x), std::max(hullHi_.y, hull_[i].y)};
    }
}

bool SunFootprint::overlaps(Vector2 lo, Vector2 hi) const {
    if (count_ < 3) return true;  // a degenerate view: no test
    lo = {lo.x - margin_, lo.y - margin_};
    hi = {hi.x + margin_, hi.y + margin_};
    if (hi.x < hullLo_.x || lo.x > hullHi_.x || hi.y < hullLo_.y || lo.y > hullHi_.y) return false;
    // Separated by one of the hull's edges: the box's corner farthest inwards is still outside.
    for (size_t i = 0; i < count_; ++i) {
        const Vector2 a = hull_[i], b = hull_[(i + 1) % count_];
        // The hull runs counter-clockwise, so its inside is to the left of each edge: from (0, 0)
        // to (2, 0) inward is (0, 2), and a box with hi.y = -1 gives -2, hence separated.
        const Vector2 inward{-(b.y - a.y), b.x - a.x};
        const Vector2 corner{inward.x > 0 ? hi.x : lo.x, inward.y > 0 ? hi.y : lo.y};
        if ((corner.x - a.x) * inward.x + (corner.y - a.y) * inward.y < 0) return false;
    }
    return true;
}

bool SunFootprint::overlaps(const Bounds& box) const {
    // Starts inside out, so the first corner sets both ends.
    Vector2 lo{kNoReach, kNoReach}, hi{-kNoReach, -kNoReach};
    for (int corner = 0; corner < 8; ++corner) {
        const Vector2 p = across({(corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                                  (corner & 4) ? box.max.z : box.min.z});
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return overlaps(lo, hi);
}

bool SunFootprint::overlaps(Vector3 centre, float radius) const {
    // The radius carries over unscaled only while the two axes given to fit() are unit length.
    const Vector2 c = across(centre);
    return overlaps(Vector2{c.x - radius, c.y - radius}, Vector2{c.x + radius, c.y + radius});
}

}  // namespace engine::platform
