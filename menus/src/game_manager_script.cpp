/*
 * Drives a race's pause menu through panel switches, scene loads and the engine's time scale.
 * Pausing sets the scale to 0, and resuming, restarting or leaving each set it back to 1.
 */
#include "menus/game_manager_script.hpp"

#include "engine/core/engine.hpp"
#include "race/rules/lap_complete.hpp"
#include "race/rules/lap_time_manager.hpp"

void GameManagerScript::awake() {
    pausePanel->setActive(false);
    ConfirmationPanel->setActive(false);
    ConfirmationPanelRestart->setActive(false);
}

void GameManagerScript::PauseGame() {
    pausePanel->setActive(true);
    engine().setTimeScale(0);
}

void GameManagerScript::ResumeGame() {
    pausePanel->setActive(false);
    engine().setTimeScale(1);
}

void GameManagerScript::RestartCurrentLevel() {
    RestartCurrentLevelTimeChallenge();
    // The one difference from the Time Challenge restart, which leaves this static value as it
    // was.
    LapComplete::lapdone_Human = 1;
}

void GameManagerScript::RestartCurrentLevelTimeChallenge() {
    pausePanel->setActive(false);
    engine().loadScene(engine().activeSceneIndex());
    engine().setTimeScale(1);
    LapTimeManager::zeroClock();
}

void GameManagerScript::MainMenu() { ConfirmationPanel->setActive(true); }
void GameManagerScript::MainMenuRestart() { ConfirmationPanelRestart->setActive(true); }

void GameManagerScript::Validate() {
    engine().loadScene("ModeSelection");
    engine().setTimeScale(1);
}

// Backing out here also ends the pause, while invalidateRestart leaves the pause panel and time
// scale alone.
void GameManagerScript::invalidatePause() {
    ConfirmationPanel->setActive(false);
    ResumeGame();
}

void GameManagerScript::invalidateRestart() { ConfirmationPanelRestart->setActive(false); }
