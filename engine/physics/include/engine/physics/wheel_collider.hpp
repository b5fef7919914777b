#pragma once
// A wheel of the nearest Rigidbody on its object or a parent: one suspension ray from `center`
// down the wheel object's up axis, a spring and damper, and a tyre that turns torques into force
// at the contact. Without a Rigidbody above it the wheel does nothing.
//
// The game writes the torques and the steer angle at any time; the next physics step uses the
// values written last. rpm() and isGrounded() read the last step.

#include "engine/core/collider.hpp"
#include "engine/core/math.hpp"
#include "engine/physics/world_link.hpp"

namespace engine {

class Rigidbody;

class WheelCollider : public ComponentOf<WheelCollider, Collider> {
public:
    WheelCollider() = default;
    WheelCollider(const WheelCollider&) = default;
    ~WheelCollider() override;

    // N·m at the axle, either sign; positive drives forward. Force at the tyre = torque / radius.
    float motorTorque = 0;
    // N·m, never negative (a negative value counts as 0). Slows the wheel's rolling down to a
    // stop and holds it there against up to the same torque; it never drives the wheel backwards.
    float brakeTorque = 0;
    // Degrees about the wheel object's up axis; positive turns right.
    float steerAngle = 0;

    float radius = 0.5f;
    // The wheel's centre at full compression, in the wheel object's local coordinates.
    Vector3 center{};
    // How far the wheel's centre travels below `center`; in the air it hangs at full extension.
    float suspensionDistance = 0.3f;
    // N per metre of compression (the spring is relaxed at full extension) and N per m/s.
    float spring = 35000;
    float damper = 4500;
    // Tyre grip: the tyre's force is limited to load × coefficient, forward and sideways, the two
    // combined as an ellipse (so full throttle or a locked brake leaves little sideways grip).
    float forwardFriction = 1;
    float sidewaysFriction = 1;

    // Revolutions per minute, positive rolling forward: the rolling speed at the contact / radius.
    // In the air the wheel keeps spinning and slows down by 1% a step.
    float rpm() const { return rpm_; }
    bool isGrounded() const { return grounded_; }
    Rigidbody* attachedRigidbody() const;

    void setEnabled(bool on) override;
    void onAttach() override;

private:
    friend class PhysicsWorld;
    float rpm_ = 0;
    bool grounded_ = false;
    physics_detail::WorldLink<physics_detail::WheelEntry> link_;
};

}  // namespace engine
