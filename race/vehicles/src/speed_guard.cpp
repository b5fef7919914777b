/*
 * Limits how fast a body's speed may rise between checks, keeping its direction; slowing down is
 * not limited.
 */
#include "race/vehicles/speed_guard.hpp"

void SpeedGuard::check(engine::Rigidbody& body, float step) {
    const engine::Vector3 velocity = body.velocity();
    float speed = velocity.magnitude();
    // From 10 with maxAcceleration 20 and a step of 0.02, the most allowed is 10.4.
    const float most = last_ + maxAcceleration * step;
    if (last_ >= 0 && speed > most) {
        body.setVelocity(velocity * (most / speed));
        speed = most;
    }
    last_ = speed;
}
