/*
 * Samples the reverse button before the shared frame work, so the following physics steps choose
 * their direction from the fresh flag.
 */
#include "race/vehicles/movement_controls.hpp"

#include "race/vehicles/reverse.hpp"

MovementControls::MovementControls()
    : ComponentOf(Variant{.throttleResetsTorque = true,
                          .logsBrakeTorque = true,
                          .forwardDriveLogsSteering = false,
                          .indicatorsNeedSteerSign = true}) {}

void MovementControls::update() {
    followReverseButton();
    CarController::update();
}

void MovementControls::followReverseButton() {
    // The leading :: is needed: inside this class plain Reverse names the controller's method, not
    // the button class.
    const ::Reverse* button = ::Reverse::instance;
    if (!button) return;
    // The button's flag is set while it is NOT held.
    reverse = !button->reverse;
    if (reverseButton) reverseButton->sprite = reverse ? revTx : FwdTx;
}
