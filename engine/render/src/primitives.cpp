/*
 * Generates meshes corner by corner, with a normal and a uv for each vertex. The simple shapes
 * collect their data in a local Builder, while FacetBuilder keeps its lists between calls, so
 * several shapes can be added before build() moves them into one Mesh. Callers pass a rough
 * outward direction and the winding is worked out from it, so the corners need only follow the
 * outline in either direction. Faces do not share vertices, which lets neighbours differ in normal
 * and uv.
 */
#include "engine/render/primitives.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

namespace engine::primitives {

namespace {

// The three vertex lists grow together, so one index names the same vertex in each of them. add()
// keeps that rule and returns the new index for use in triangle().
struct Builder {
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    std::vector<int> triangles;

    int add(Vector3 p, Vector3 n, Vector2 t) {
        vertices.push_back(p);
        normals.push_back(n);
        uv.push_back(t);
        return static_cast<int>(vertices.size()) - 1;
    }
    // Orders the corners so the triangle's front faces `outward`.
    void triangle(int a, int b, int c, Vector3 outward) {
        const auto at = [&](int i) { return vertices[static_cast<size_t>(i)]; };
        // Just the sign against `outward` matters, not the length. For (0,0,0), (1,0,0), (0,1,0)
        // the cross product is (0,0,1); with outward (0,0,-1) the dot product is -1, so b and c
        // change places.
        const Vector3 n = Vector3::cross(at(b) - at(a), at(c) - at(a));
        if (Vector3::dot(n, outward) < 0) std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    }
    // A rectangle from its centre, its outward normal and half its extent along two axes.
    void face(Vector3 center, Vector3 normal, Vector3 halfU, Vector3 halfV, Vector2 uvScale = {1, 1}) {
        // The texture's u runs along halfU and v along halfV, so the signs a caller gives these
        // axes decide which way a picture reads. For a cube of size 2, the +X face has its centre
        // at (1,0,0) and this corner at (1,-1,-1).
        const int bl = add(center - halfU - halfV, normal, {0, 0});
        const int br = add(center + halfU - halfV, normal, {uvScale.x, 0});
        const int tl = add(center - halfU + halfV, normal, {0, uvScale.y});
        const int tr = add(center + halfU + halfV, normal, {uvScale.x, uvScale.y});
        triangle(bl, tl, br, normal);
        triangle(tl, tr, br, normal);
    }
    std::shared_ptr<Mesh> build(const char* name) {
        auto m = std::make_shared<Mesh>();
        m->name = name;
        // The vertices go in before the triangles, because the result of setTriangles() is taken
        // as a check of the indexes against them. Moving the lists out leaves this Builder spent.
        m->setVertices(std::move(vertices));
        [[maybe_unused]] const bool inRange = m->setTriangles(std::move(triangles));
        assert(inRange && "a primitive's triangles index its own vertices");
        m->setNormals(std::move(normals));
        m->setUV(std::move(uv));
        return m;
    }
};

}  // namespace

std::shared_ptr<Mesh> cube(Vector3 size) {
    const Vector3 h = size * 0.5f;
    Builder b;
    // Opposite faces reverse one of their two axes, so a texture reads the same way round on both
    // when seen from outside instead of being mirrored on one.
    b.face({h.x, 0, 0}, {1, 0, 0}, {0, 0, h.z}, {0, h.y, 0});
    b.face({-h.x, 0, 0}, {-1, 0, 0}, {0, 0, -h.z}, {0, h.y, 0});
    b.face({0, h.y, 0}, {0, 1, 0}, {h.x, 0, 0}, {0, 0, h.z});
    b.face({0, -h.y, 0}, {0, -1, 0}, {h.x, 0, 0}, {0, 0, -h.z});
    b.face({0, 0, h.z}, {0, 0, 1}, {-h.x, 0, 0}, {0, h.y, 0});
    b.face({0, 0, -h.z}, {0, 0, -1}, {h.x, 0, 0}, {0, h.y, 0});
    return b.build("Cube");
}

std::shared_ptr<Mesh> plane(float width, float depth, float tile) {
    Builder b;
    // `tile` is the length that one repeat of the texture covers: width 10 with tile 2 makes u run
    // from 0 to 5. Zero or less stretches a single copy over the plane and avoids the division.
    const Vector2 uvScale = tile > 0 ? Vector2{width / tile, depth / tile} : Vector2{1, 1};
    b.face({0, 0, 0}, {0, 1, 0}, {width * 0.5f, 0, 0}, {0, 0, depth * 0.5f}, uvScale);
    return b.build("Plane");
}

std::shared_ptr<Mesh> quad(float width, float height) {
    Builder b;
    // The front faces -Z, with u growing along +X and v along +Y.
    b.face({0, 0, 0}, {0, 0, -1}, {width * 0.5f, 0, 0}, {0, height * 0.5f, 0});
    return b.build("Quad");
}

// The axis runs along X, centred on the origin. Each segment adds ten vertices and four triangles,
// two for the side and one for each end, so 12 segments give 120 vertices and 48 triangles.
std::shared_ptr<Mesh> cylinder(float radius, float width, int segments) {
    // With two segments the normals n0 and n1 would be opposite and cancel out, leaving `mid`
    // without a direction.
    if (segments < 3) segments = 3;
    Builder b;
    const float hx = width * 0.5f;
    for (int s = 0; s < segments; ++s) {
        const float a0 = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float a1 = 2 * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
        // These serve both as directions to the rim and as side normals. Neighbouring segments
        // compute the same normal at their common edge, so the side shades as a smooth curve.
        const Vector3 n0{0, std::cos(a0), std::sin(a0)}, n1{0, std::cos(a1), std::sin(a1)};
        const float u0 = static_cast<float>(s) / static_cast<float>(segments);
        // The last segment ends at u = 1 where the first began at 0. Sharing those vertices would
        // squeeze the whole texture backwards into one segment.
        const float u1 = static_cast<float>(s + 1) / static_cast<float>(segments);
        const int p0 = b.add(Vector3{-hx, 0, 0} + n0 * radius, n0, {u0, 0});
        const int p1 = b.add(Vector3{hx, 0, 0} + n0 * radius, n0, {u0, 1});
        const int p2 = b.add(Vector3{-hx, 0, 0} + n1 * radius, n1, {u1, 0});
        const int p3 = b.add(Vector3{hx, 0, 0} + n1 * radius, n1, {u1, 1});
        const Vector3 mid = (n0 + n1).normalized();
        b.triangle(p0, p1, p2, mid);
        b.triangle(p1, p3, p2, mid);
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 n{side, 0, 0};
            // The ends need vertices of their own, as their normal points along X. Their uvs map
            // the circle into the unit square: n.y of -1 gives 0, and 1 gives 1.
            const int c = b.add({side * hx, 0, 0}, n, {0.5f, 0.5f});
            const int e0 = b.add(Vector3{side * hx, 0, 0} + n0 * radius, n, {0.5f + 0.5f * n0.y, 0.5f + 0.5f * n0.z});
            const int e1 = b.add(Vector3{side * hx, 0, 0} + n1 * radius, n, {0.5f + 0.5f * n1.y, 0.5f + 0.5f * n1.z});
            b.triangle(c, e0, e1, n);
        }
    }
    return b.build("Cylinder");
}

}  // namespace engine::primitives

namespace engine::primitives {

namespace {

// An empty span gives the zero vector instead of a division by zero.
Vector3 centroid(std::span<const Vector3> points) {
    Vector3 sum = Vector3::zero();
    for (Vector3 p : points) sum = sum + p;
    return points.empty() ? sum : sum * (1.0f / static_cast<float>(points.size()));
}

}  // namespace

// Adds one flat polygon, whose corners share a single normal and a single uv. Fewer than three
// corners, or an outline with almost no area, add nothing, so callers may pass collapsed shapes.
void FacetBuilder::polygon(std::span<const Vector3> corners, Vector3 outward, Vector2 uv) {
    if (corners.size() < 3) return;
    // The normal from the polygon's own corners (Newell's method), so slivers and repeated
    // corners still give a sound one.
    Vector3 n = Vector3::zero();
    // The sum is a vector along the normal, twice as long as the polygon's area: a unit square
    // gives length 2. The modulo closes the loop from the last corner to the first.
    for (size_t i = 0; i < corners.size(); ++i) n = n + Vector3::cross(corners[i], corners[(i + 1) % corners.size()]);
    if (n.magnitude() < 1e-9f) return;
    n = n.normalized();
    const bool flip = Vector3::dot(n, outward) < 0;
    // `outward` picks the side and nothing more, so it needs neither unit length nor an exact
    // direction.
    if (flip) n = n * -1.0f;
    const int first = static_cast<int>(vertices_.size());
    for (Vector3 c : corners) {
        vertices_.push_back(c);
        normals_.push_back(n);
        uv_.push_back(uv);
    }
    // A fan, wound as the primitives above are: clockwise as seen from the front.
    for (int i = 1; i + 1 < static_cast<int>(corners.size()); ++i) {
        int b = first + i, c = first + i + 1;
        // Five corners give three triangles, all starting at the first corner. This suits convex
        // outlines, where lines from that corner stay inside. Each triangle is compared with the
        // final normal, which covers both outline directions.
        const Vector3 e = Vector3::cross(corners[static_cast<size_t>(i)] - corners[0],
                                         corners[static_cast<size_t>(i + 1)] - corners[0]);
        if (Vector3::dot(e, n) < 0) std::swap(b, c);
        triangles_.insert(triangles_.end(), {first, b, c});
    }
}

// Adds a rectangle that shows the part of a texture between uvMin and uvMax. The corners go round
// the outline: a gets uvMin, c gets uvMax, and b lies from a in the direction of growing u. The
// normal comes from a, b and c, so d should lie in their plane.
void FacetBuilder::picture(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward, Vector2 uvMin, Vector2 uvMax) {
    const Vector3 face = Vector3::cross(b - a, c - a);
    const Vector3 n = face.normalized() * (Vector3::dot(face, outward) < 0 ? -1.0f : 1.0f);
    const int first = static_cast<int>(vertices_.size());
    const Vector3 corners[] = {a, b, c, d};
    const Vector2 uvs[] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
    for (int i = 0; i < 4; ++i) {
        vertices_.push_back(corners[i]);
        normals_.push_back(n);
        uv_.push_back(uvs[i]);
    }
    // Reversing the triangles changes the winding but leaves each corner's uv alone, so the
    // picture keeps its layout.
    const bool swap = Vector3::dot(Vector3::cross(b - a, c - a), n) < 0;
    if (swap) triangles_.insert(triangles_.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
    else triangles_.insert(triangles_.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

void FacetBuilder::box(Vector3 center, Vector3 size, Vector2 uv, Quaternion rotation) {
    const Vector3 h = size * 0.5f;
    // The half extents are rotated once and then serve as steps from the centre to the faces and
    // edges, so a turned box needs no further rotation.
    const Vector3 axes[3] = {rotation * Vector3{h.x, 0, 0}, rotation * Vector3{0, h.y, 0},
                             rotation * Vector3{0, 0, h.z}};
    for (int a = 0; a < 3; ++a) {
        // Taking the axes in a cycle gives each face its two edge directions: for a = 1 the normal
        // is y, u is z and v is x. The corner order is the same for both signs of s, and polygon()
        // sorts out the winding.
        const Vector3 n = axes[a], u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
        for (float s : {1.0f, -1.0f}) {
            const Vector3 c = center + n * s;
            const Vector3 corners[] = {c - u - v, c + u - v, c + u + v, c - u + v};
            polygon(corners, n * s, uv);
        }
    }
}

// Joins neighbouring rings with four-sided faces and closes both ends. Corner j of one ring
// connects to corner j of the next, so the rings must start at matching corners. Three rings of
// eight corners give 16 side faces and two caps.
void FacetBuilder::loft(const std::vector<std::vector<Vector3>>& rings,
                        const std::function<Vector2(size_t, size_t)>& sideUv, Vector2 capUv) {
    if (rings.size() < 2) return;
    const size_t corners = rings.front().size();
    // The rings are checked before anything is added, so a mismatch leaves the builder unchanged.
    for (const auto& r : rings)
        if (r.size() != corners || corners < 3) return;
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        const Vector3 middle = (centroid(rings[i]) + centroid(rings[i + 1])) * 0.5f;
        for (size_t j = 0; j < corners; ++j) {
            const size_t k = (j + 1) % corners;
            const Vector3 quad[] = {rings[i][j], rings[i][k], rings[i + 1][k], rings[i + 1][j]};
            // Outward is the direction from the middle of this section to the middle of the face,
            // which works for sections that surround their own centre.
            polygon(quad, centroid(quad) - middle, sideUv(i, j));
        }
    }
    const Vector3 along = centroid(rings.back()) - centroid(rings.front());
    polygon(rings.front(), along * -1.0f, capUv);
    polygon(rings.back(), along, capUv);
}

// Builds an upright prism whose bottom ring lies at the height of `base`. Different radii make it
// taper, and a top of 0 makes a cone.
void FacetBuilder::prism(Vector3 base, float bottom, float top, float height, int segments, Vector2 uv, bool capped) {
    segments = std::max(segments, 3);
    std::vector<Vector3> low, high;
    for (int s = 0; s < segments; ++s) {
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const Vector3 dir{std::cos(a), 0, std::sin(a)};
        low.push_back(base + dir * bottom);
        high.push_back(base + dir * top + Vector3{0, height, 0});
    }
    for (int s = 0; s < segments; ++s) {
        const size_t j = static_cast<size_t>(s), k = static_cast<size_t>((s + 1) % segments);
        const Vector3 mid = (low[j] + low[k]) * 0.5f - base;
        // With top 0 the upper points coincide, so high[0] is the tip, the sides are triangles and
        // there is no upper cap to draw.
        if (top > 0) {
            const Vector3 quad[] = {low[j], low[k], high[k], high[j]};
            polygon(quad, Vector3{mid.x, 0, mid.z}, uv);
        } else {
            const Vector3 tri[] = {low[j], low[k], high[0]};
            polygon(tri, Vector3{mid.x, 0, mid.z}, uv);
        }
    }
    if (capped) {
        polygon(low, {0, -1, 0}, uv);
        if (top > 0) polygon(high, {0, 1, 0}, uv);
    }
}

std::shared_ptr<Mesh> FacetBuilder::build(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->setVertices(std::move(vertices_));
    [[maybe_unused]] const bool inRange = m->setTriangles(std::move(triangles_));
    assert(inRange && "a faceted model's triangles index its own vertices");
    m->setNormals(std::move(normals_));
    m->setUV(std::move(uv_));
    // A moved-from vector has unspecified contents. Clearing the lists lets the builder start
    // another mesh with indexes from 0.
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    triangles_.clear();
    return m;
}

std::shared_ptr<Mesh> wheel(const WheelLook& look) {
    FacetBuilder b;
    const int n = std::max(look.segments, 6);
    // The rim is set in by at most a quarter of the width, so the discs of a thin wheel don't
    // meet: width 0.1 gives hx 0.05 and inset 0.025.
    const float hx = look.width * 0.5f, inset = std::min(0.04f, hx * 0.5f);
    auto at = [&](int s, float r, float x) {
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(n);
        return Vector3{x, std::cos(a) * r, std::sin(a) * r};
    };
    // The number of segments in one spoke or one gap, at least 1. With 20 segments and 5 spokes it
    // is 20 / 10 = 2, so segments 0 and 1 get the rim colour, 2 and 3 the gap, and so on.
    const int perSpoke = std::max(1, n / std::max(look.spokes * 2, 2));
    for (int s = 0; s < n; ++s) {
        // Points from the axle to the middle of the segment. It is the outward side for the tread
        // and, negated, for the lip, which faces the axle.
        const Vector3 mid = (at(s, 1, 0) + at(s + 1, 1, 0)) * 0.5f;
        const Vector3 tread[] = {at(s, look.radius, -hx), at(s + 1, look.radius, -hx), at(s + 1, look.radius, hx),
                                 at(s, look.radius, hx)};
        b.polygon(tread, mid, look.tread);
        const Vector2 rim = (s / perSpoke) % 2 == 0 ? look.rim : look.spokeGap;
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 out{side, 0, 0};
            const Vector3 wall[] = {at(s, look.radius, side * hx), at(s + 1, look.radius, side * hx),
                                    at(s + 1, look.rimRadius, side * hx), at(s, look.rimRadius, side * hx)};
            b.polygon(wall, out, look.sidewall);
            // The rim sits a little inside the tyre's wall.
            const float x = side * (hx - inset);
            const Vector3 lip[] = {at(s, look.rimRadius, side * hx), at(s + 1, look.rimRadius, side * hx),
                                   at(s + 1, look.rimRadius, x), at(s, look.rimRadius, x)};
            b.polygon(lip, mid * -1.0f, look.sidewall);
            const Vector3 disc[] = {Vector3{x, 0, 0}, at(s, look.rimRadius, x), at(s + 1, look.rimRadius, x)};
            b.polygon(disc, out, rim);
        }
    }
    return b.build("Wheel");
}

}  // namespace engine::primitives
