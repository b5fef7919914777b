#pragma once
// Base of the colliders that have a shape (box, mesh). A solid one under a Rigidbody (on the
// body's object or a child) is part of that body and reports its own object in contacts; one
// without a body is static and follows its transform. Triggers block nothing, are not hit by ray
// casts, and report enters (see PhysicsWorld).
//
// Shape changes, switching the collider on or off and the trigger flag take effect at the next
// physics step.

#include "engine/core/collider.hpp"
#include "engine/physics/world_link.hpp"

namespace engine {

class Rigidbody;

class ShapeCollider : public Collider {
public:
    ShapeCollider() = default;
    ShapeCollider(const ShapeCollider&) = default;
    ~ShapeCollider() override;

    // The body this collider belongs to as a solid part or as a trigger that moves with it:
    // the nearest Rigidbody on its object or a parent; nullptr when static.
    Rigidbody* attachedRigidbody() const;

    void setEnabled(bool on) override;
    void setTrigger(bool on) override;
    void onAttach() override;

protected:
    // Asks the world to rebuild the shape at the next physics step.
    void shapeChanged();

private:
    friend class PhysicsWorld;
    unsigned revision_ = 0;
    physics_detail::WorldLink<physics_detail::ColliderEntry> link_;
};

}  // namespace engine
