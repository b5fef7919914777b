/*
 * Turns the two input axes into wheel torque, steering, body drag, engine pitch and light
 * intensity. Per-frame code and physics-step code write the same wheels and share state: the
 * frame's brake test sets `brakeAllowed`, which the coasting step reads, and the coasting step
 * sets `turning`, which the next brake test reads. Within a physics step the later writer wins, so
 * coasting can cancel torque the drive has just set.
 */
#include "race/vehicles/car_controller.hpp"

#include <fmt/format.h>

#include "engine/core/engine.hpp"
#include "engine/core/text_format.hpp"
#include "race/vehicles/wheel_meshes.hpp"
#include "race/vehicles/wheel_speed.hpp"

namespace {

constexpr float kLightOn = 20;
constexpr float kLightOff = 0;
constexpr float kFullThrottleTorque = 2500;
constexpr float kReverseTorque = -500;
constexpr float kSlowTurnBrake = 20;
constexpr float kSlowTurnSpeed = 10;
constexpr float kBrakingDrag = 0.4f;
constexpr float kThrottleDrag = 0.1f;

}  // namespace

void CarController::start() {
    rbody = getComponent<engine::Rigidbody>();
    audioSource = getComponent<engine::AudioSource>();
    audioSource->play();
    rbody->setCenterOfMass(cOfMass);
    // HandBrake overwrites mBrake during a slow turn, so the scene's value is kept here to be put
    // back.
    configuredBrake_ = mBrake;
}

void CarController::update() {
    EngineSound();
    HandBrake();
    RotatingTires();
}

void CarController::fixedUpdate() {
    if (drivesInReverse()) Reverse();
    else CarMovement();
    // Has to follow the drive: at half throttle with mTorque 2500 the drive sets 1250, and this
    // step then replaces it with 0 plus the coasting brake on its wheels.
    DecelerationSpeed();
    speedGuard_.check(*rbody, engine().time().fixedDeltaTime);
}

float CarController::vertical() const { return engine().input().getAxis("Vertical"); }

float CarController::horizontal() const { return engine().input().getAxis("Horizontal"); }

void CarController::setLights(float intensity) {
    leftPointLight->intensity = intensity;
    rightPointLight->intensity = intensity;
}

void CarController::EngineSound() {
    // The quotient in single precision, the sum in double, the pitch in single again.
    float p = static_cast<float>(static_cast<double>(currentSpeed / mSpeed) + 0.4);
    // With mSpeed 100, a reading of 50 gives 0.9 and standstill gives 0.4. At the cap the quotient
    // is 1, p equals 1.4f and the test fails, so the pitch drops to 0.9. A NaN from 0 / 0 ends
    // there too.
    audioSource->pitch = p < 1.4f ? p : 0.9f;
}

void CarController::HandBrake() {
    brakeAllowed = vertical() == -1;
    float m = rbody->velocity().magnitude();
    if (brakeAllowed && m <= kSlowTurnSpeed && turning) {
        mBrake = kSlowTurnBrake;
        return;
    }
    // The weak brake of a slow turn lasts only as long as that case does.
    mBrake = configuredBrake_;
    if (brakeAllowed) {
        for (int i = 0; i < wcTorqueLength; ++i) {
            wc[i]->brakeTorque = mBrake;
            wc[i]->motorTorque = 0;
            if (variant_.logsBrakeTorque)
                engine::logMessage(engine().log(),
                                   fmt::format("<color=yellow>{0}</color>", engine::formatGeneral(wc[i]->motorTorque)));
            setLights(kLightOn);
        }
        rbody->setDrag(kBrakingDrag);
    } else if (vertical() == 1) {
        if (variant_.throttleResetsTorque) mTorque = kFullThrottleTorque;
        for (int i = 0; i < wcTorqueLength; ++i) {
            // Full throttle is what takes the brake torque off again, the coasting brake included.
            // A coasting wheel at or beyond wcTorqueLength would keep its brake.
            wc[i]->brakeTorque = 0;
            wc[i]->motorTorque = mTorque;
            setLights(kLightOff);
        }
        rbody->setDrag(kThrottleDrag);
    }
}

void CarController::RotatingTires() {
    wheel_meshes::spin(tires, wc, wcTorqueLength, engine().time().deltaTime);
    wheel_meshes::steer(tires, wc);
}

void CarController::CarMovement() { drive(mTorque, variant_.forwardDriveLogsSteering); }

// The torque is negative, so the same forward input pushes the car backwards: axis 1 gives -500
// per driven wheel.
void CarController::Reverse() { drive(kReverseTorque, true); }

void CarController::drive(float torquePerUnitAxis, bool logSteering) {
    // Half the rim speed in km/h: the factor is π, not 2π.
    float s = wheel_speed::read(*wc[2], engine::kPi);
    currentSpeed = engine::mathf::roundToEven(s);
    // The magnitude has no sign, so it also limits a car rolling backwards, whose negative reading
    // passes the first test for any positive mSpeed.
    if (currentSpeed < mSpeed && rbody->velocity().magnitude() <= mMagnitude) {
        for (int i = 0; i < wcTorqueLength; ++i) {
            wc[i]->motorTorque = vertical() * torquePerUnitAxis;
            setLights(kLightOff);
        }
    } else {
        // Over a limit the step drives nothing: the frame's full-throttle torque would otherwise
        // carry on past the limit.
        currentSpeed = mSpeed;
        for (int i = 0; i < wcTorqueLength; ++i) wc[i]->motorTorque = 0;
    }

    wc[0]->steerAngle = horizontal() * mSteer;
    wc[1]->steerAngle = horizontal() * mSteer;
    if (logSteering) {
        engine::logMessage(engine().log(), "wc[0].steerAngle: " + engine::formatGeneral(wc[0]->steerAngle));
        engine::logMessage(engine().log(), "wc[1].steerAngle: " + engine::formatGeneral(wc[1]->steerAngle));
    }

    const float a0 = wc[0]->steerAngle;
    const float a1 = wc[1]->steerAngle;
    // Without the sign test both flags are equal, and the axis value alone picks the side.
    const bool bothLeft = variant_.indicatorsNeedSteerSign ? a0 < 0 && a1 < 0 : a0 != 0 && a1 != 0;
    const bool bothRight = variant_.indicatorsNeedSteerSign ? a0 > 0 && a1 > 0 : a0 != 0 && a1 != 0;
    if (bothLeft && horizontal() == -1) rightPointLight->intensity = kLightOn;
    else if (bothRight && horizontal() == 1) leftPointLight->intensity = kLightOn;
}

void CarController::DecelerationSpeed() {
    const float dt = engine().time().deltaTime;  // the step length inside the physics step
    // A partly pressed throttle counts as coasting too, since just an axis of exactly 1 escapes
    // this branch.
    if (!brakeAllowed && vertical() != 1) {
        for (int i = 0; i < wcDecelerationSpeedLength; ++i) {
            wc[i]->brakeTorque = mDecelerationSpeed;
            wc[i]->motorTorque = 0;
            setLights(kLightOn);
        }
    }
    // Centred steering leaves both lights on, overriding the drive's switch-off earlier in the
    // step.
    if (horizontal() == 0) {
        turning = false;
        setLights(kLightOn);
        return;
    }
    turning = true;
    if (horizontal() == -1) rightPointLight->intensity = engine::mathf::pingPong(2 * dt, kLightOn);
    else if (horizontal() == 1) leftPointLight->intensity = engine::mathf::pingPong(2 * dt, kLightOn);
}
