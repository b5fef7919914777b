#pragma once
// Ready-made meshes for scene builders, centred on the local origin, with normals and texture
// coordinates, every face wound clockwise as seen from outside.

#include <memory>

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

}  // namespace engine::primitives
