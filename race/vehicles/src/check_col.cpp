/*
 * Logs a message when an object tagged as the player's car or as AI_1 enters the trigger; other
 * tags are ignored.
 */
#include "race/vehicles/check_col.hpp"

#include "engine/core/collider.hpp"
#include "engine/core/engine.hpp"

void checkCol::onTriggerEnter(engine::Collider& other) {
    const engine::GameObject& object = other.gameObject();
    if (object.compareTag("playerCar")) engine::logMessage(engine().log(), "Car Entered");
    else if (object.compareTag("AI_1")) engine::logMessage(engine().log(), "Sphere Entered");
}
