#include "race/vehicles/car_engine.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/node_list.hpp"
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
constexpr float kBrake = 2500;          // brake torque per wheel
constexpr float kBrakeInBend = 800;     // for a car ahead in a bend: a lighter touch that keeps the grip
// Passing a slower car in the way.
constexpr float kPassOffset = 3.5f;  // metres aside of the path: a car's width and a half
constexpr float kPassShift = 2.5f;   // metres a second it moves over at
constexpr float kPassLook = 30;      // metres ahead a slower car starts a pass
constexpr float kPassSlower = 3;     // m/s under its own velocity limit that a car ahead is passed at
constexpr float kPassAlongside = 8;  // metres behind or ahead where a car alongside holds the pass
constexpr long kStretchBehind = 3;   // nodes behind the next node that make the stretch it is on
constexpr long kStretchAhead = 1;    // and ahead of it
constexpr float kPassHold = 1.5f;    // seconds the pass holds on after the last car to pass
constexpr float kPassedNode = 10;    // metres: while passing, a node this near and behind is reached
constexpr float kStraight = 1e4f;    // m/s: a node with no bend
constexpr float kCornerMargin = 8;   // metres of road before a bend's node to be down to its speed

engine::Vector3 level(engine::Vector3 v) { return {v.x, 0, v.z}; }

}  // namespace

void CarEngine::start() {
    rbody = getComponent<engine::Rigidbody>();
    rbody->setCenterOfMass(cOfMass);
    nodes.clear();
    engine::collectActiveDescendants(*path, nodes);
    // The bend at a node: the turn between the ways in and out over the way's length.
    nodeSpeed_.assign(nodes.size(), kStraight);
    const size_t n = nodes.size();
    for (size_t i = 0; n >= 3 && cornerGrip > 0 && i < n; ++i) {
        const engine::Vector3 in = level(nodes[i]->position() - nodes[(i + n - 1) % n]->position());
        const engine::Vector3 out = level(nodes[(i + 1) % n]->position() - nodes[i]->position());
        const float lengths = in.magnitude() * out.magnitude();
        if (lengths <= 0) continue;
        const float turn = std::acos(std::clamp(engine::Vector3::dot(in, out) / lengths, -1.0f, 1.0f));
        if (turn <= 0) continue;
        const float radius = 0.5f * (in.magnitude() + out.magnitude()) / turn;
        nodeSpeed_[i] = std::sqrt(cornerGrip * radius);
    }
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

engine::Vector3 CarEngine::aimPoint() const {
    const engine::Vector3 node = nodes[currentNode]->position();
    if (passOffset_ == 0) return node;
    const engine::Vector3 way = raceDirection();
    return node + engine::Vector3{way.z, 0, -way.x} * passOffset_;
}

void CarEngine::steer() {
    engine::Vector3 v = transform().inverseTransformPoint(aimPoint());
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
    const float dt = engine().time().fixedDeltaTime;
    const engine::Vector3 forward = transform().forward();
    const float speed = engine::Vector3::dot(rbody->velocity(), forward);
    float nearest = std::max(kSeeAhead + std::max(speed, 0.0f), kPassLook);
    const groundCheck* ahead = nullptr;
    engine::Vector3 aheadAt;
    bool alongside = false;
    engine().forEachComponentOfType<groundCheck>([&](const groundCheck& car) {
        if (&car.gameObject() == &gameObject() || !car.gameObject().activeInHierarchy()) return;
        const engine::Vector3 local = transform().inverseTransformPoint(car.transform().position());
        if (passSide_ != 0 && std::abs(local.z) < kPassAlongside && local.x * passSide_ < 0) alongside = true;
        if (local.z <= 0 || local.z >= nearest || std::abs(local.x) > kLaneHalfWidth) return;
        nearest = local.z;
        ahead = &car;
        aheadAt = local;
    });
    const bool forBend = overCornerSpeed(speed);
    bool brake = forBend;
    if (ahead) {
        const engine::Rigidbody* body = ahead->rb;
        const float aheadSpeed = body ? engine::Vector3::dot(body->velocity(), forward) : 0.0f;
        const float closing = speed - aheadSpeed;
        // A car well under this one's limit on a straight: over to the side it leaves free.
        if (aheadSpeed < mAIMagnitude - kPassSlower && !brake && onStraight()) {
            if (passSide_ == 0) passSide_ = aheadAt.x > 0 ? -1.0f : 1.0f;
            passFor_ = kPassHold;
        }
        brake = brake || (closing > 0 && nearest < kMinGap + closing * kBrakeLead);
    } else if (alongside) {
        passFor_ = kPassHold;
    } else if (!onStraight()) {
        passFor_ = 0;  // back on the path for a bend
    }
    passFor_ = std::max(passFor_ - dt, 0.0f);
    if (passFor_ == 0) passSide_ = 0;
    const float wanted = passSide_ * kPassOffset;
    passOffset_ = passOffset_ < wanted ? std::min(passOffset_ + kPassShift * dt, wanted)
                                       : std::max(passOffset_ - kPassShift * dt, wanted);
    if (!brake && !braking_) return;
    braking_ = brake;
    for (int i = 0; i < wheelColTorqueLength; ++i) {
        wheelCol[i]->brakeTorque = !brake ? 0 : forBend || onStraight() ? kBrake : kBrakeInBend;
        if (brake) wheelCol[i]->motorTorque = 0;
    }
}

bool CarEngine::overCornerSpeed(float speed) const {
    if (cornerGrip <= 0 || nodes.empty()) return false;
    // The nodes within the distance it takes to brake from this speed to a standstill.
    const float reach = speed * speed / (2 * cornerBraking) + kCornerMargin;
    engine::Vector3 from = transform().position();
    float along = 0;
    for (size_t k = 0, i = static_cast<size_t>(currentNode); k < nodes.size() && along < reach;
         ++k, i = (i + 1) % nodes.size()) {
        along += engine::Vector3::distance(level(from), level(nodes[i]->position()));
        from = nodes[i]->position();
        const float room = std::max(along - kCornerMargin, 0.0f);
        const float v = nodeSpeed_[i];
        if (speed * speed > v * v + 2 * cornerBraking * room) return true;
    }
    return false;
}

bool CarEngine::onStraight() const {
    const long n = static_cast<long>(nodeSpeed_.size());
    for (long k = -kStretchBehind; n > 0 && k <= kStretchAhead; ++k)
        if (nodeSpeed_[static_cast<size_t>(((currentNode + k) % n + n) % n)] < mAIMagnitude) return false;
    return true;
}

void CarEngine::checkNode() {
    const engine::Vector3 aim = aimPoint();
    const float distance = engine::Vector3::distance(transform().position(), aim);
    // Off the path, a node is reached as it goes by.
    const bool passed = passOffset_ != 0 && distance < kPassedNode && transform().inverseTransformPoint(aim).z <= 0;
    if (distance >= kNodeReach && !passed) return;
    currentNode = currentNode == static_cast<int>(nodes.size()) - 1 ? 0 : currentNode + 1;
}

void CarEngine::onTriggerEnter(engine::Collider& other) {
    const engine::GameObject& object = other.gameObject();
    if (object.compareTag("turningPointEntry")) {
        mAITorque = kEntryTorque;
        // This reading, like the motor torques written in the branches below, lasts only until the
        // next drive().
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
    // Runs for the entry trigger itself, so entry ends at 500 + 300 = 800 torque and a limit of
    // 120 + 200 = 320. Until an exit clears increment, each further trigger of whatever tag adds
    // another step.
    if (increment) {
        mAITorque += kTorqueStep;
        mAISpeed += kSpeedLimitStep;
    }
}

// Picks the closest node in front of the car and keeps currentNode when there is none. It uses the
// car's present pose, so the car must be moved and turned first.
void CarEngine::aimAtNodeAhead() {
    float nearest = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const engine::Vector3 local = transform().inverseTransformPoint(nodes[i]->position());
        if (local.z <= kNodeReach) continue;
        const float distance = local.magnitude();
        // Zero can stand for "none yet" because an accepted node is more than kNodeReach ahead, so
        // its distance is never zero.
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
