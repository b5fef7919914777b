#pragma once
// Holds a car still while it stands on the ground: a probe straight down from the car makes its
// rigid body kinematic over a collider tagged "ground" and non-kinematic over any other; over
// nothing it changes nothing. carControlManager releases the car at the race start.

#include "engine/core/game_object.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"

class groundCheck : public engine::BehaviourOf<groundCheck> {
public:
    engine::Rigidbody* rb = nullptr;  // the rigid body on this object, taken at start

    // Before the first frame: takes rb, then probes.
    void start() override;
    void update() override;

private:
    // The probe: a ray of `range` down the object's own up axis, drawn as a green debug line.
    void checkGround();

    engine::RaycastHit hit;
    float range = 1;
};
