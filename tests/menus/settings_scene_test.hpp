#pragma once
// The settings screen's tests start from mode selection, where a player finds it.

#include "racetest/race_scene_driver.hpp"

class SettingsSceneTest : public racetest::RaceSceneTest {
protected:
    void openSettings() {
        load("ModeSelection");
        frames(1);
        click("Canvas/Backdrop/SettingsButton");
        frames(1);
    }
};
