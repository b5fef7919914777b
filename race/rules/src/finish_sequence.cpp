/*
 * Turns a scene from racing to its finish view: the driving controls go off and the finish camera
 * and music come on, while the caller's Steps decide whether engine sound and clock stop too.
 */
#include "race/rules/finish_sequence.hpp"

#include "race/vehicles/movement_controls.hpp"

void FinishSequence::runFinishSequence(const Steps& steps) {
    MyCar->setActive(false);
    if (steps.offWithCar) steps.offWithCar->setActive(false);
    MyCar->getComponent<MovementControls>()->setEnabled(false);
    if (steps.stopsEngineSound) MyCar->getComponent<engine::AudioSource>()->setEnabled(false);
    MyCar->setActive(true);
    FinishCam->setActive(true);
    LevelMusic->setActive(false);
    ViewModes->setActive(false);
    FinishMusic->play();
    if (steps.stopsClock) TimeManager->setActive(false);
}

void FinishSequence::runFinishSequence() { runFinishSequence(Steps{}); }
