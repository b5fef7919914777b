#pragma once
// Keeps a contact (a wall, mostly) from speeding a car up: between two physics steps a car's speed
// may grow by no more than its drive could give it. Bullet's contact with a barrier can push a
// car's body forward far faster than it came in (once 29 to 62 km/h in one step).

#include "engine/physics/rigidbody.hpp"

class SpeedGuard {
public:
    // Metres per second squared: above the drive's pull at full throttle (about 7), below a jump.
    float maxAcceleration = 12;

    // Each physics step, before the simulation step: caps the body's speed at the one it
    // had at the last step plus one step of maxAcceleration. `step` in seconds.
    void check(engine::Rigidbody& body, float step);

private:
    float last_ = -1;  // metres per second at the last step; < 0 before the first
};
