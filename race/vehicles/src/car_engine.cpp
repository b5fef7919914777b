#include "race/vehicles/car_engine.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/node_list.hpp"
#include "race/vehicles/ground_check.hpp"
#include "race/vehicles/wheel_meshes.hpp"
#include "race/vehicles/wheel_speed.hpp"

namespace {

constexpr float kNodeReach = 1.0f;
constexpr float kEntryTorque = 500;
constexpr float kEntryReading = 100;
constexpr float kEntrySpeedLimit = 120;
constexpr float kCruiseTorque = 2500;
constexpr float kCruiseSpeedLimit = 500;
constexpr float kFinishLineTorque = 500;
constexpr float kTorqueStep = 300;
constexpr float kSpeedLimitStep = 200;
// Keeping clear of the car ahead (every car carries a ground check).
constexpr float kLaneHalfWidth = 2.4f;  // metres sideways within which a car ahead is in the way
constexpr float kSeeAhead = 10;         // metres looked ahead, besides a second of travel
constexpr float kMinGap = 6.5f;         // centre to centre, metres: about a car's length and a half
constexpr float kBrakeLead = 1.2f;      // seconds of closing speed added to the gap it brakes at
constexpr float kAvoidBrake = 2500;     // brake torque per wheel

}  // namespace

void CarEngine::start() {
    rbody = getComponent<engine::Rigidbody>();
    rbody->setCenterOfMass(cOfMass);
    nodes.clear();
    engine::collectActiveDescendants(*path, nodes);
}

void CarEngine::update() {
    wheel_meshes::spin(tyres, wheelCol, wheelColTorqueLength, engine().time().deltaTime);
    wheel_meshes::steer(tyres, wheelCol);
}

void CarEngine::fixedUpdate() {
    steer();
    drive();
    keepClear();
    checkNode();
    speedGuard_.check(*rbody, engine().time().fixedDeltaTime);
}

void CarEngine::steer() {
    engine::Vector3 v = transform().inverseTransformPoint(nodes[currentNode]->position());
    v = v / v.magnitude();
    float angle = v.x / v.magnitude() * mAISteer;
    wheelCol[0]->steerAngle = angle;
    wheelCol[1]->steerAngle = angle;
}

void CarEngine::drive() {
    float speed = wheel_speed::read(*wheelCol[2], engine::kPi * 2);
    aiCurrentSpeed = engine::mathf::roundToEven(speed);
    bool underLimits = aiCurrentSpeed < mAISpeed && rbody->velocity().magnitude() <= mAIMagnitude;
    for (int i = 0; i < wheelColTorqueLength; ++i) wheelCol[i]->motorTorque = underLimits ? mAITorque : 0;
}

void CarEngine::keepClear() {
    const engine::Vector3 forward = transform().forward();
    const float speed = engine::Vector3::dot(rbody->velocity(), forward);
    float nearest = kSeeAhead + std::max(speed, 0.0f);
    const groundCheck* ahead = nullptr;
    engine().forEachComponentOfType<groundCheck>([&](const groundCheck& car) {
        if (&car.gameObject() == &gameObject() || !car.gameObject().activeInHierarchy()) return;
        const engine::Vector3 local = transform().inverseTransformPoint(car.transform().position());
        if (local.z <= 0 || local.z >= nearest || std::abs(local.x) > kLaneHalfWidth) return;
        nearest = local.z;
        ahead = &car;
    });
    bool brake = false;
    if (ahead) {
        const engine::Rigidbody* body = ahead->rb;
        const float closing = speed - (body ? engine::Vector3::dot(body->velocity(), forward) : 0.0f);
        brake = closing > 0 && nearest < kMinGap + closing * kBrakeLead;
    }
    if (!brake && !braking_) return;
    braking_ = brake;
    for (int i = 0; i < wheelColTorqueLength; ++i) {
        wheelCol[i]->brakeTorque = brake ? kAvoidBrake : 0;
        if (brake) wheelCol[i]->motorTorque = 0;
    }
}

void CarEngine::checkNode() {
    if (engine::Vector3::distance(transform().position(), nodes[currentNode]->position()) >= kNodeReach) return;
    currentNode = currentNode == static_cast<int>(nodes.size()) - 1 ? 0 : currentNode + 1;
}

void CarEngine::onTriggerEnter(engine::Collider& other) {
    const engine::GameObject& object = other.gameObject();
    if (object.compareTag("turningPointEntry")) {
        mAITorque = kEntryTorque;
        aiCurrentSpeed = kEntryReading;
        mAISpeed = kEntrySpeedLimit;
        aiTurning = true;
        increment = true;
    } else if (object.compareTag("turningPointExit")) {
        increment = false;
        mAITorque = kCruiseTorque;
        for (int i = 0; i < wcAIDecelerationSpeedLength; ++i) wheelCol[i]->motorTorque = kCruiseTorque;
        mAISpeed = kCruiseSpeedLimit;
        aiTurning = false;
    } else if (object.compareTag("finishLine")) {
        for (int i = 0; i < wheelColTorqueLength; ++i) wheelCol[i]->motorTorque = kFinishLineTorque;
        mAITorque = kCruiseTorque;
        aiCurrentSpeed = 0;
        mAISpeed = kCruiseSpeedLimit;
    }
    if (increment) {
        mAITorque += kTorqueStep;
        mAISpeed += kSpeedLimitStep;
    }
}

void CarEngine::aimAtNodeAhead() {
    float nearest = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const engine::Vector3 local = transform().inverseTransformPoint(nodes[i]->position());
        if (local.z <= kNodeReach) continue;
        const float distance = local.magnitude();
        if (nearest == 0 || distance < nearest) {
            nearest = distance;
            currentNode = static_cast<int>(i);
        }
    }
}

engine::Vector3 CarEngine::raceDirection() const {
    if (nodes.size() < 2) return {};
    const size_t next = static_cast<size_t>(currentNode);
    const size_t before = next == 0 ? nodes.size() - 1 : next - 1;
    engine::Vector3 way = nodes[next]->position() - nodes[before]->position();
    way.y = 0;
    return way.sqrMagnitude() > 0 ? way.normalized() : engine::Vector3{};
}
