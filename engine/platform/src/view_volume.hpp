#pragma once
// What a view sees: boxes and spheres against a camera's view volume, and the volume's outline
// as the sun sees it (whose shadows may fall in view).

#include <array>
#include <cstddef>

#include "engine/render/bounds.hpp"
#include "engine/render/matrix.hpp"

namespace engine::platform {

// Beyond any distance in the world.
inline constexpr float kNoReach = 1e18f;

// False when the box lies wholly outside one plane of the view volume.
bool visible(const Bounds& box, const Matrix4x4& viewProj);

// The longest of the matrix's three axes: how much it scales a radius at most.
float largestScale(const Matrix4x4& m);

// The six planes of a view volume (x, y, z: the inward normal, unit length; w: the offset), from
// its view-projection matrix.
struct Frustum {
    std::array<std::array<float, 4>, 6> planes{};
    explicit Frustum(const Matrix4x4& m);
    bool touches(Vector3 centre, float radius) const;
};

class SunFootprint {
public:
    // The view volume of `cameraViewProj` seen along the light, whose plane across is spanned
    // by `right` and `up`; boxes within `margin` metres of it count as touching it.
    void fit(const Matrix4x4& cameraViewProj, Vector3 right, Vector3 up, float margin);
    bool overlaps(const Bounds& box) const;
    bool overlaps(Vector3 centre, float radius) const;

private:
    Vector2 across(Vector3 p) const { return {Vector3::dot(right_, p), Vector3::dot(up_, p)}; }
    bool overlaps(Vector2 lo, Vector2 hi) const;
    Vector3 right_{}, up_{};
    float margin_ = 0;
    std::array<Vector2, 8> hull_{};
    size_t count_ = 0;
    Vector2 hullLo_{}, hullHi_{};
};

}  // namespace engine::platform
