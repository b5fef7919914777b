#pragma once
// A triangle mesh collider, scaled by the object's scale. Static, it collides as the triangle
// mesh itself; convex, or on a Rigidbody, it collides as the convex hull of its vertices.

#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/shape_collider.hpp"

namespace engine {

// Vertices in the object's local coordinates; three indices per triangle.
struct CollisionMesh {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
};

class MeshCollider : public ComponentOf<MeshCollider, ShapeCollider> {
public:
    // Shared, not copied: clones of the object use the same mesh. Without a mesh (or with an
    // empty one) the collider has no shape.
    const std::shared_ptr<const CollisionMesh>& mesh() const { return mesh_; }
    void setMesh(std::shared_ptr<const CollisionMesh> mesh) {
        mesh_ = std::move(mesh);
        shapeChanged();
    }
    bool convex() const { return convex_; }
    void setConvex(bool on) {
        convex_ = on;
        shapeChanged();
    }

private:
    std::shared_ptr<const CollisionMesh> mesh_;
    bool convex_ = false;
};

}  // namespace engine
