/*
 * Selects the controller's variant switches; full throttle here leaves mTorque as it is.
 */
#include "race/vehicles/car_movement_second_scene.hpp"

CarMovementSecondScene::CarMovementSecondScene()
    : ComponentOf(Variant{.throttleResetsTorque = false,
                          .logsBrakeTorque = false,
                          .forwardDriveLogsSteering = true,
                          .indicatorsNeedSteerSign = false}) {}
