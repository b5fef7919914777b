// The small followers: CameraFollow, CameraTarget, FPSCamTracker, Minimap and RotateFinish.

#include <algorithm>

#include "engine/core/engine.hpp"
#include "race/cameras/camera_follow.hpp"
#include "race/cameras/camera_target.hpp"
#include "race/cameras/fps_cam_tracker.hpp"
#include "race/cameras/minimap.hpp"
#include "race/cameras/rotate_finish.hpp"

void CameraFollow::fixedUpdate() {
    if (!target) return;
    const engine::Vector3 wanted = target->position() + offset;
    // The share of the gap closed in this step: speed 10 with a 0.02 second step gives 0.2. The
    // cap at 1 keeps a high speed from overshooting the wanted spot.
    const float t = std::clamp(smoothSpeed * engine().time().fixedDeltaTime, 0.0f, 1.0f);
    const engine::Vector3 own = transform().position();
    transform().setPosition(own + (wanted - own) * t);
    transform().setEulerAngles({90, target->eulerAngles().y, 0});
}

void CameraTarget::update() {
    if (!player) return;
    const engine::Vector3 own = transform().position();
    // Only the height is taken from the player; x and z are written back as they were.
    if (player->position().y > own.y) transform().setPosition({own.x, player->position().y, own.z});
}

void FPSCamTracker::lateUpdate() {
    if (!theCar) return;
    const engine::Vector3 angles = theCar->transform().eulerAngles();
    carX = angles.x;
    carY = angles.y;
    carZ = angles.z;
    // The differences come to 0, which levels pitch and roll and leaves just the heading.
    transform().setEulerAngles({carX - carX, carY, carZ - carZ});
}

void Minimap::lateUpdate() {
    if (!player) return;
    const engine::Vector3 p = player->position();
    transform().setPosition({p.x, transform().position().y, p.z});
    transform().setEulerAngles({90, player->eulerAngles().y, 0});
}

// World space keeps the axis upright even if the object is tilted. A full circle takes 360 frames.
void RotateFinish::update() { transform().rotate(engine::Vector3::up(), 1, engine::Space::World); }
