#include "race/cameras/camera_controller.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"

namespace {

// Reversing faster than this (units per second) turns the view to the car's front.
constexpr float kReverseSpeed = -10.5f;

float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

}  // namespace

void cameraController::fixedUpdate() {
    if (!car) return;
    const auto* body = car->gameObject().getComponent<engine::Rigidbody>();
    const engine::Vector3 velocity = body ? body->velocity() : engine::Vector3::zero();
    const engine::Vector3 local = car->inverseTransformDirection(velocity);
    float yaw = car->eulerAngles().y;
    if (local.z < kReverseSpeed) yaw += 180;
    rotationVector.y = yaw;
    if (auto* camera = getComponent<engine::Camera>())
        camera->fieldOfView = defaultFOV + velocity.magnitude() * zoomRatio * engine().time().fixedDeltaTime;
}

void cameraController::lateUpdate() {
    if (!car) return;
    const float dt = engine().time().deltaTime;
    const float wantedAngle = rotationVector.y;
    const float wantedHeight = car->position().y + height;
    const float currentAngle = transform().eulerAngles().y;
    const float currentHeight = transform().position().y;

    const float angle =
        currentAngle + engine::mathf::deltaAngle(currentAngle, wantedAngle) * clamp01(rotationDamping * dt);
    const float h = currentHeight + (wantedHeight - currentHeight) * clamp01(heightDamping * dt);

    const float radians = angle * engine::kDegToRad;
    engine::Vector3 position = car->position() - engine::Vector3{std::sin(radians), 0, std::cos(radians)} * distance;
    position.y = h;
    transform().setPosition(position);
    transform().lookAt(car->position(), engine::Vector3::up());
}
