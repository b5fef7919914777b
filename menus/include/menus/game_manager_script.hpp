#pragma once
// In a race: pause and resume by the time scale, restart by reloading the scene, and return to
// mode selection after a confirmation.

#include "engine/core/game_object.hpp"

class GameManagerScript : public engine::BehaviourOf<GameManagerScript> {
public:
    engine::GameObject* pausePanel = nullptr;
    engine::GameObject* ConfirmationPanel = nullptr;
    engine::GameObject* ConfirmationPanelRestart = nullptr;

    // At creation: the three panels go off.
    void awake() override;
    void PauseGame();
    void ResumeGame();
    void RestartCurrentLevel();
    void RestartCurrentLevelTimeChallenge();
    void MainMenu();
    void MainMenuRestart();
    void Validate();
    void invalidatePause();
    void invalidateRestart();
};
