#pragma once
// Puts a car that has left the race back on the road. A car with no ground under it, on its roof
// or side, or off the road without getting anywhere for a few seconds is put back, after a short
// fade to dark and back, just beyond the last line across the road that it passed, facing the
// way of the race, at rest. The lines are the race's trigger volumes across the road (the lap and
// half-way lines, checkpoints, waypoints, turning points): a car put back has already passed
// every line behind that spot and passes the ones ahead only by driving on, so it never gains a
// lap or a checkpoint. Before its first line a car goes back to where it started.
//
// A computer car (its driver a CarEngine) is put back the same way when it has faced away from the
// race's way for a while, or stood all but still: the player may turn round or stop.
//
// Watches the car only while its driver is enabled (from the race start to the finish) and its
// body is moved by physics.

#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/ui/image.hpp"

class CarRecovery : public engine::BehaviourOf<CarRecovery> {
public:
    engine::Behaviour* driver = nullptr;  // the car's controller or AI driver
    engine::GameObject* lines = nullptr;  // every trigger under it, at any depth, is a line across the road
    engine::GameObject* road = nullptr;   // the road's collider; any other ground is off the road
    engine::ui::Image* fade = nullptr;    // optional: a full-screen image shown black for the move
    float stuckTime = 3;                  // seconds off the road without progress
    float overturnedTime = 1;             // seconds on the roof or side
    float airborneTime = 0.5f;            // seconds with no ground below
    float progressDistance = 2;           // metres a car must get from where it was to make progress
    float fadeTime = 0.35f;               // seconds to dark, and as long back
    float clearance = 4;                  // metres from a line's centre to where the car is put back
    float rideHeight = 0.6f;              // height of the car's origin above the road when put back
    float laneOffset = 3.5f;              // sideways step to a free spot when another car stands there
    float probeInterval = 0.1f;           // seconds between looks at the ground below the car
    float wrongWayTime = 2;               // a computer car: seconds facing away from the race
    float wrongWayAngle = 100;            // degrees from the race's way that are facing away
    float slowTime = 3;                   // a computer car: seconds under slowSpeed
    float slowSpeed = 5 / 3.6f;           // metres per second

    // How many times the car has been put back.
    int recoveries() const { return recoveries_; }
    // Whether the car is on its way back (fading to dark or back).
    bool recovering() const { return phase_ != Phase::Watching; }

    // Before the first frame: the car's pose now is its start.
    void start() override;
    // Watches the car, runs the fade and puts the car back half-way through it.
    void update() override;
    // A line under `lines` that the car entered becomes its last line.
    void onTriggerEnter(engine::Collider& other) override;

private:
    enum class Phase { Watching, FadingOut, FadingIn };

    bool hasLeftTheRace(float dt);
    void putBack();
    void showFade(float alpha);
    bool isUnder(const engine::GameObject& object, const engine::GameObject& parent) const;

    engine::Vector3 backTo_;  // on the road beyond the last line (or the start)
    engine::Quaternion facing_;
    engine::Vector3 anchor_;  // where the car was when the stuck clock last started
    float offRoadFor_ = 0;
    float overturnedFor_ = 0;
    float airborneFor_ = 0;
    float wrongWayFor_ = 0;
    float slowFor_ = 0;
    float sinceProbe_ = 0;
    bool overGround_ = true;  // what the last look below the car found
    bool onRoad_ = true;
    Phase phase_ = Phase::Watching;
    float phaseTime_ = 0;
    int recoveries_ = 0;
};
