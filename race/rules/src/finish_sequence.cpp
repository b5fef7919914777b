#include "race/rules/finish_sequence.hpp"

#include "race/vehicles/movement_controls.hpp"

void FinishSequence::runFinishSequence() {
    MyCar->setActive(false);
    MyCar->getComponent<MovementControls>()->setEnabled(false);
    MyCar->getComponent<engine::AudioSource>()->setEnabled(false);
    MyCar->setActive(true);
    FinishCam->setActive(true);
    LevelMusic->setActive(false);
    ViewModes->setActive(false);
    FinishMusic->play();
    TimeManager->setActive(false);
}
