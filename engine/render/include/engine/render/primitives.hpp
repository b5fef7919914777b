#pragma once
// Ready-made meshes for scene builders, centred on the local origin, with normals and texture
// coordinates, every face wound clockwise as seen from outside.

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/mesh.hpp"

namespace engine::primitives {

// A box of the given size.
std::shared_ptr<Mesh> cube(Vector3 size = Vector3::one());
// A flat rectangle in the x-z plane facing up (+y): `width` along x, `depth` along z. The
// texture repeats every `tile` units (0: once across the whole plane).
std::shared_ptr<Mesh> plane(float width, float depth, float tile = 0);
// A flat rectangle in the x-y plane facing -z, as a screen or billboard faces its viewer.
std::shared_ptr<Mesh> quad(float width, float height);
// A round cylinder lying along x (a wheel): `width` along x, `radius` round it.
std::shared_ptr<Mesh> cylinder(float radius, float width, int segments = 20);

// Flat-shaded models whose faces each take one colour from a palette texture: every corner of a
// face has the same texture coordinate (the middle of one palette swatch), so a material with a
// point-filtered palette colours a whole model of many colours in one draw. Faces are kept as
// added; `outward` only picks their winding, so it need only point out of the face's side.
class FacetBuilder {
public:
    // A flat convex polygon, its corners in order round it.
    void polygon(std::span<const Vector3> corners, Vector3 outward, Vector2 uv);
    // A four-cornered face with texture coordinates running across it (a picture: a number, a
    // crowd), corners a, b, c, d in order round it taking uvMin, (uvMax.x, uvMin.y), uvMax,
    // (uvMin.x, uvMax.y).
    void picture(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward, Vector2 uvMin, Vector2 uvMax);
    // A box turned by `rotation` about its centre.
    void box(Vector3 center, Vector3 size, Vector2 uv, Quaternion rotation = Quaternion::identity());
    // A tube through convex rings of equal corner count (ring i and i + 1 joined face by face, face
    // j of segment i coloured sideUv(i, j)); the first and last rings are closed with capUv.
    void loft(const std::vector<std::vector<Vector3>>& rings, const std::function<Vector2(size_t, size_t)>& sideUv,
              Vector2 capUv);
    // An upright prism of `segments` sides about `base` (a cylinder when round enough) from
    // base.y to base.y + height, radius `bottom` at its foot and `top` at its head (0: a cone).
    void prism(Vector3 base, float bottom, float top, float height, int segments, Vector2 uv, bool capped = true);

    bool empty() const { return triangles_.empty(); }
    std::shared_ptr<Mesh> build(const char* name);

private:
    std::vector<Vector3> vertices_, normals_;
    std::vector<Vector2> uv_;
    std::vector<int> triangles_;
};

// A wheel lying along x, as `cylinder` but made with FacetBuilder: tread and sidewall round a
// rim whose spokes alternate two colours, so a turning wheel is seen to turn.
struct WheelLook {
    float radius = 0.35f;
    float width = 0.28f;
    float rimRadius = 0.22f;
    int segments = 16;
    int spokes = 5;
    Vector2 tread, sidewall, rim, spokeGap;  // palette swatches
};
std::shared_ptr<Mesh> wheel(const WheelLook& look);

}  // namespace engine::primitives
