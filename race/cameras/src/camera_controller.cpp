#include "race/cameras/camera_controller.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"

namespace {

// Reversing faster than this (units per second) turns the view to the car's front.
constexpr float kReverseSpeed = -10.5f;

float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

// The view is kept clear of anything solid this far round the line from the car to the camera:
// rays to the camera's spot and to four points about it (metres to the side, metres up and down).
constexpr float kClearSide = 0.4f;
constexpr float kClearUp = 0.3f;
// How far short of a hit the camera stops (more than its near clip plane). Blocked, it looks for a
// clear view from kRaise metres higher first (over a car close behind), and only then draws in
// along the line, no nearer the car than kNearest; drawn in nearer than kLiftBelow, it rises to
// look over the car's roof.
constexpr float kHitMargin = 0.5f;
constexpr float kRaise = 2.5f;
constexpr float kNearest = 1.2f;
constexpr float kLiftBelow = 3.5f;
constexpr float kLiftRate = 0.5f;  // metres up per metre drawn in below kLiftBelow
// Once clear again the camera eases back out at this rate (share of the way per second), where a
// new obstacle draws it in at once.
constexpr float kEaseOut = 6;
constexpr float kSettled = 0.01f;  // metres: nearer its own spot than this, the camera is there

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
    const bool resume = drawnIn_ && transform().position() == placed_;
    const float currentAngle = resume ? unclippedHeading_ : transform().eulerAngles().y;
    const float currentHeight = resume ? unclippedHeight_ : transform().position().y;

    const float angle =
        currentAngle + engine::mathf::deltaAngle(currentAngle, wantedAngle) * clamp01(rotationDamping * dt);
    const float h = currentHeight + (wantedHeight - currentHeight) * clamp01(heightDamping * dt);

    const float radians = angle * engine::kDegToRad;
    engine::Vector3 position = car->position() - engine::Vector3{std::sin(radians), 0, std::cos(radians)} * distance;
    position.y = h;
    transform().setPosition(position);
    transform().lookAt(car->position(), engine::Vector3::up());

    // Away from its own spot by as much as the view needs; back towards it gently.
    const engine::Vector3 target = car->position();
    const engine::Vector3 needed = clearSpot(target, position) - position;
    if (drawnIn_ && needed.magnitude() < drawnBy_.magnitude())
        drawnBy_ = needed + (drawnBy_ - needed) * (1 - clamp01(kEaseOut * dt));
    else drawnBy_ = needed;
    drawnIn_ = drawnBy_.magnitude() > kSettled;
    if (!drawnIn_) return;
    unclippedHeading_ = transform().eulerAngles().y;
    unclippedHeight_ = position.y;
    transform().setPosition(position + drawnBy_);
    transform().lookAt(target, engine::Vector3::up());
    placed_ = transform().position();
}

float cameraController::clearShare(engine::Vector3 target, engine::Vector3 spot) const {
    const engine::Vector3 line = spot - target;
    const float length = line.magnitude();
    if (!(length > kNearest)) return 1;
    const engine::Vector3 back = line * (1.0f / length);
    engine::Vector3 side = engine::Vector3::cross(engine::Vector3::up(), back);
    side = side.magnitude() > 1e-4f ? side.normalized() : engine::Vector3::right();
    const engine::Vector3 up = engine::Vector3::cross(back, side).normalized();
    const engine::Vector3 offsets[] = {engine::Vector3::zero(), side * kClearSide, side * -kClearSide, up * kClearUp,
                                       up * -kClearUp};
    float clear = 1;
    for (const engine::Vector3& offset : offsets) {
        const engine::Vector3 ray = line + offset;
        const float reach = ray.magnitude();
        engine::RaycastHit hit;
        if (engine::raycast(engine(), target, ray * (1.0f / reach), reach, hit))
            clear = std::min(clear, (hit.distance - kHitMargin) / reach);
    }
    return clear;
}

engine::Vector3 cameraController::clearSpot(engine::Vector3 target, engine::Vector3 wanted) const {
    const float share = clearShare(target, wanted);
    if (share >= 1) return wanted;
    const engine::Vector3 raised = wanted + engine::Vector3{0, kRaise, 0};
    const float raisedShare = clearShare(target, raised);
    if (raisedShare >= 1) return raised;
    // Drawn in along whichever line leaves the camera farther out.
    const float out = share * (wanted - target).magnitude(), raisedOut = raisedShare * (raised - target).magnitude();
    const engine::Vector3 line = (raisedOut > out ? raised : wanted) - target;
    const float distanceOut = std::max(kNearest, std::max(out, raisedOut));
    engine::Vector3 spot = target + line.normalized() * distanceOut;
    if (distanceOut < kLiftBelow) spot.y += (kLiftBelow - distanceOut) * kLiftRate;
    return spot;
}
