#pragma once
// A rigid body on a scene object. Its solid colliders, on the object and on children without a
// body of their own, make one compound shape. A dynamic body is moved by the physics world, which
// writes its pose to the transform after each step (setting the transform in between teleports
// it); a kinematic body follows its transform and holds still otherwise.
//
// Settings take effect at the next physics step; velocities act at once.

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/physics/world_link.hpp"

namespace engine {

class Rigidbody : public ComponentOf<Rigidbody, Component> {
public:
    Rigidbody() = default;
    Rigidbody(const Rigidbody&) = default;
    ~Rigidbody() override;

    // Kilograms; default 1.
    float mass() const { return mass_; }
    void setMass(float kg) { mass_ = kg; }
    // Each step the velocity is scaled by 1 / (1 + drag × step length). Default 0.
    float drag() const { return drag_; }
    void setDrag(float drag) { drag_ = drag; }
    // The same for the angular velocity. Default 0.05.
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag) { angularDrag_ = drag; }

    // Velocity of the centre of mass, world units per second; zero while kinematic (from the
    // step that makes the body kinematic).
    Vector3 velocity() const;
    void setVelocity(Vector3 velocity);
    // Radians per second about the world axes.
    Vector3 angularVelocity() const;
    void setAngularVelocity(Vector3 velocity);

    // In the object's local coordinates (scale not applied); default the object's origin.
    Vector3 centerOfMass() const { return centerOfMass_; }
    void setCenterOfMass(Vector3 local) { centerOfMass_ = local; }
    Vector3 worldCenterOfMass() const;

    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool on) { kinematic_ = on; }

    void onAttach() override;

private:
    friend class PhysicsWorld;
    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    Vector3 centerOfMass_{};
    bool kinematic_ = false;
    // Held here until the body is in a world.
    Vector3 velocity_{};
    Vector3 angularVelocity_{};
    physics_detail::WorldLink<physics_detail::BodyEntry> link_;
};

}  // namespace engine
