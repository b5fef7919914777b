#pragma once
// The player's car controller, one design for MovementControls and its variant
// CarMovementSecondScene: turns the "Vertical" and "Horizontal" axes into motor torque, brake
// torque, steering and body drag on the wheels, spins and steers the wheel meshes, sets the engine
// sound's pitch from the speed and switches two point lights (0 off, 20 on).
//
// Every frame: EngineSound, HandBrake, RotatingTires. Every physics step: the forward drive
// (CarMovement) or the reverse drive (Reverse), then the coasting step (DecelerationSpeed), then
// a contact's push is capped (SpeedGuard) before the simulation step.
// Axes are read anew at every use and tested for exactly 1, -1 and 0.

#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/render/light.hpp"
#include "race/vehicles/speed_guard.hpp"

class CarController : public engine::Behaviour {
public:
    // Entries 0 and 1 steer, entry 2 gives the speed reading; the first wcTorqueLength are driven
    // and braked, the first wcDecelerationSpeedLength take the coasting brake.
    std::vector<engine::WheelCollider*> wc;
    // The wheel meshes, entry i showing wc[i]; entries 0 and 1 turn with the steering.
    std::vector<engine::Transform*> tires;
    float mTorque = 2500;
    float mSteer = 25;
    float mBrake = 10000;
    float mDecelerationSpeed = 1000;
    int wcTorqueLength = 0;
    int wcDecelerationSpeedLength = 0;
    engine::Vector3 cOfMass{0, 0.7f, 0};
    bool brakeAllowed = false;                 // the brake input is held; set every frame
    bool turning = false;                      // the steering is off centre; set every physics step
    float currentSpeed = 0;                    // the speed reading, capped to mSpeed
    float mSpeed = 0;                          // top speed in the unit of the reading
    float mMagnitude = 0;                      // top speed as the rigid body's velocity magnitude
    engine::Light* leftPointLight = nullptr;   // steering right works it
    engine::Light* rightPointLight = nullptr;  // steering left works it

    // Before the first frame (when first enabled): takes the rigid body and the engine sound from
    // this object, starts the sound and sets the centre of mass.
    void start() override;
    void update() override;
    void fixedUpdate() override;

protected:
    // What the two controllers do differently.
    struct Variant {
        bool throttleResetsTorque;      // the throttle sets mTorque back to 2500 first
        bool logsBrakeTorque;           // braking logs each braked wheel's motor torque
        bool forwardDriveLogsSteering;  // the forward drive logs both steer angles
        bool indicatorsNeedSteerSign;   // a light needs both angles on its side, not just off centre
    };

    explicit CarController(Variant variant) : variant_(variant) {}
    CarController(const CarController&) = default;

    // Which drive the physics step runs.
    virtual bool drivesInReverse() const { return false; }

private:
    void EngineSound();
    void HandBrake();
    void RotatingTires();
    void CarMovement();
    void Reverse();
    void DecelerationSpeed();
    // The shared steps of both drives: speed reading, torque under the limits, steering, indicators.
    void drive(float torquePerUnitAxis, bool logSteering);
    void setLights(float intensity);
    float vertical() const;
    float horizontal() const;

    Variant variant_;
    engine::Rigidbody* rbody = nullptr;
    engine::AudioSource* audioSource = nullptr;
    float configuredBrake_ = 0;  // mBrake as the scene set it
    SpeedGuard speedGuard_;
};
