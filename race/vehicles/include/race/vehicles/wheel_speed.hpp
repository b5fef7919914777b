#pragma once
// The speed the car controllers read off a driven wheel.

#include "engine/physics/wheel_collider.hpp"

namespace wheel_speed {

// radius (metres) × rpm × 60 / 1000 × factor: with factor 2π the rim speed in km/h. The AI driver
// reads it so; the player's controller uses π, half of it.
inline float read(const engine::WheelCollider& wheel, float factor) {
    return wheel.radius * wheel.rpm() * 60 / 1000 * factor;
}

}  // namespace wheel_speed
