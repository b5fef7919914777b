// The two start managers: the moment the race starts for the cars.

#include "race/vehicles/ai_car_control_manager.hpp"
#include "race/vehicles/car_control_manager.hpp"
#include "race/vehicles/car_engine.hpp"
#include "race/vehicles/ground_check.hpp"
#include "race/vehicles/movement_controls.hpp"

// Each listed car must carry a CarEngine, as the result is used unchecked.
void AIcarControlManager::start() {
    for (engine::GameObject* car : aiCarMovement) car->getComponent<CarEngine>()->setEnabled(true);
}

void carControlManager::start() {
    carMovement->getComponent<MovementControls>()->setEnabled(true);
    for (engine::GameObject* car : allCarsUnfreez) {
        groundCheck* check = car->getComponent<groundCheck>();
        // rb is filled in by groundCheck::start(), which must have run by now. The check is then
        // disabled, or its next probe over ground would hold the car again.
        check->rb->setKinematic(false);
        check->setEnabled(false);
    }
}
