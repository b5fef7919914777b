/*
 * Drives an AI car round a closed loop of nodes. Each physics step steers at the current node,
 * sets the motor torque under two limits, and moves on to the next node once this one is reached.
 * Trigger zones change the torque and speed limit that later steps use, while update() only
 * animates the wheel meshes. start() must find at least one node, because steering indexes the
 * list without a check.
 */
#include "race/vehicles/car_engine.hpp"

#include "engine/engine.hpp"
#include "engine/node_list.hpp"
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
    checkNode();
}

void CarEngine::steer() {
    // In the car's own space x is the sideways offset, so after normalising, v.x is the sine of
    // the turn needed. A node at (3, 0, 4) gives 0.6, and with mAISteer 40 the wheels turn 24
    // degrees.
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

// Moves on by at most one node per step and wraps from the last to the first: with five nodes, 4
// is followed by 0.
void CarEngine::checkNode() {
    if (engine::Vector3::distance(transform().position(), nodes[currentNode]->position()) >= kNodeReach) return;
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
