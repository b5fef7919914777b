#pragma once
// Bullet shapes built from the collider components, with the object's scale baked in.

#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/math.hpp"
#include "engine/physics/shape_collider.hpp"
#include "mesh_ray_index.hpp"

namespace engine::physics_detail {

struct ShapeData {
    std::unique_ptr<btCollisionShape> shape;
    // Storage that a triangle mesh shape points into.
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    // Triangle meshes: the quick way to Bullet's ray test of `shape`, when it could be built.
    std::unique_ptr<MeshRayIndex> rayIndex;
    // Convex hulls: their faces' planes, for the inside test.
    btAlignedObjectArray<btVector3> hullPlanes;
    Vector3 scale = Vector3::one();  // the scale baked in
    Vector3 offset{};                // where the shape's origin sits in the collider object's frame, scaled

    void clear();
};

// Builds the shape of `collider` at `scale`; meshes become convex hulls when `convexOnly`. False
// (and no shape) when the collider has nothing to build, such as a mesh collider without a mesh.
[[nodiscard]] bool buildShape(const ShapeCollider& collider, Vector3 scale, bool convexOnly, ShapeData& out);

// Whether a point in the shape's own frame lies inside it. Concave meshes contain nothing.
bool containsPoint(const ShapeData& shape, const btVector3& local);

}  // namespace engine::physics_detail
