#pragma once
// The AI driver of a computer car: steers the front wheels toward the next node of a closed path,
// gives the driven wheels motor torque while the car is under both speed limits (it never brakes,
// above a limit it coasts), and changes torque and speed limit at the triggers tagged
// "turningPointEntry", "turningPointExit" and "finishLine". It keeps clear of a car in its way
// ahead: a car well under its own limit on a straight it passes on the car's other side (back on
// the path once past, or for a bend), and when too close it lifts and brakes. It also brakes for the corners of its
// path: each node has a speed its bend allows with `cornerGrip` of sideways pull, and the car brakes when it could not
// get down to a node's speed by that node braking at `cornerBraking`. Starts disabled; AIcarControlManager enables it
// at the race start.

#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "race/vehicles/speed_guard.hpp"

class CarEngine : public engine::BehaviourOf<CarEngine> {
public:
    engine::Transform* path = nullptr;      // its active descendants are the nodes
    std::vector<engine::Transform*> tyres;  // wheel meshes, parallel to wheelCol
    float mAISteer = 25;                    // largest steer angle, degrees
    float mAITorque = 2500;                 // motor torque per driven wheel under the limits
    // Wheels 0 and 1 steer; wheel 2 gives the speed reading.
    std::vector<engine::WheelCollider*> wheelCol;
    engine::Vector3 cOfMass{0, 0.7f, 0};
    float aiCurrentSpeed = 0;             // km/h, whole
    float mAISpeed = 0;                   // speed limit, km/h
    float mAIMagnitude = 0;               // limit on the velocity's length
    int wheelColTorqueLength = 0;         // leading wheels that are driven and whose meshes spin
    int wcAIDecelerationSpeedLength = 0;  // leading wheels given torque at once at a turning-point exit
    bool aiTurning = false;
    bool increment = false;   // while set, every trigger contact raises torque and speed limit
    float cornerGrip = 0;     // m/s² of sideways pull it takes a bend with; 0 never brakes for one
    float cornerBraking = 6;  // m/s² it plans to brake at

    // When first enabled: the rigid body and its centre of mass, and the path's nodes as they are
    // now (active ones only).
    void start() override;
    // Spins and steers the wheel meshes.
    void update() override;
    // Steer, drive, keep clear of the car ahead, node check; then a contact's push is capped
    // (SpeedGuard) before the simulation step.
    void fixedUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;

    // Drives on to the nearest node ahead of the car from now on: for a car that was moved (put
    // back on the road), whose node may lie behind it.
    void aimAtNodeAhead();
    // The race's way where the car drives: level, from the node before its next node to that
    // node; zero before the start or on a path of one node.
    engine::Vector3 raceDirection() const;

private:
    void steer();
    void drive();
    void keepClear();
    // Whether the car is too fast for a bend ahead.
    bool overCornerSpeed(float speed) const;
    // Whether the road from a little behind the car to well ahead has no bend it must slow for.
    bool onStraight() const;
    void checkNode();

    engine::Rigidbody* rbody = nullptr;
    std::vector<engine::Transform*> nodes;
    std::vector<float> nodeSpeed_;  // m/s the bend at each node allows
    int currentNode = 0;
    // The point it steers at: the next node, moved sideways by the pass offset.
    engine::Vector3 aimPoint() const;

    bool braking_ = false;  // keepClear holds the brakes on
    float passOffset_ = 0;  // metres to the right of the path it drives at now
    float passSide_ = 0;    // 1 passing on the right, -1 on the left, 0 on the path
    float passFor_ = 0;     // seconds the pass goes on for without a car to pass
    SpeedGuard speedGuard_;
};
