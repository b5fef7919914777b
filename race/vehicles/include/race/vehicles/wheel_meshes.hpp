#pragma once
// The wheel meshes' animation, shared by the player's controller and the AI driver.

#include <vector>

#include "engine/core/transform.hpp"
#include "engine/physics/wheel_collider.hpp"

namespace wheel_meshes {

// Turns meshes[0..count) about their own x axes as far as their wheels rolled in `seconds`.
void spin(const std::vector<engine::Transform*>& meshes, const std::vector<engine::WheelCollider*>& wheels, int count,
          float seconds);
// Points meshes 0 and 1 along their wheels' steer angles: local Euler (x, y, z) becomes
// (x, steer angle − z, z).
void steer(const std::vector<engine::Transform*>& meshes, const std::vector<engine::WheelCollider*>& wheels);

}  // namespace wheel_meshes
