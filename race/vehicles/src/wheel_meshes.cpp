/*
 * Both functions pair meshes and wheels by index. spin() adds to a mesh's present rotation, while
 * steer() sets the local y angle outright.
 */
#include "race/vehicles/wheel_meshes.hpp"

namespace wheel_meshes {

void spin(const std::vector<engine::Transform*>& meshes, const std::vector<engine::WheelCollider*>& wheels, int count,
          float seconds) {
    // 120 rpm over 0.02 s is 120 / 60 × 360 × 0.02 = 14.4 degrees.
    for (int i = 0; i < count; ++i) meshes[i]->rotate({wheels[i]->rpm() / 60 * 360 * seconds, 0, 0});
}

void steer(const std::vector<engine::Transform*>& meshes, const std::vector<engine::WheelCollider*>& wheels) {
    for (int i = 0; i < 2; ++i) {
        engine::Vector3 e = meshes[i]->localEulerAngles();
        meshes[i]->setLocalEulerAngles({e.x, wheels[i]->steerAngle - e.z, e.z});
    }
}

}  // namespace wheel_meshes
