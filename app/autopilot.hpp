#pragma once
// The demo: a driver of our own for the player's car that follows the circuit's path through the
// same input axes a player uses, and a director that presses the menu buttons through the UI:
// name entry, mode selection, the race to its results panel, the next mode, and quit at the end.
// It prints a progress line per lap and each race's results in plain words.

#include <string>
#include <vector>

#include "engine/core/engine.hpp"

class Autopilot : public engine::BehaviourOf<Autopilot> {
public:
    std::string playerName = "Autopilot";
    // Race scenes to run, in order (scene names of race_modes::kAll).
    std::vector<std::string> modes;
    // A race that has not ended this many seconds of real (unscaled) time after its scene came up
    // counts as stuck: the demo gives up.
    double raceTimeLimit = 900;
    bool failed = false;

    void awake() override { gameObject().dontDestroyOnLoad(); }
    void update() override;

private:
    void onSceneStart();
    void enterName();
    void chooseMode();
    void driveRace();
    void steer(engine::GameObject& car);
    void reportLaps();
    void reportResults();
    void press(const std::string& path);
    std::string lapText(const std::string& rowPath) const;

    std::string scene_;
    int64_t sceneLoad_ = -1;
    size_t nextMode_ = 0;
    double sceneStart_ = 0;
    double resultsSeen_ = -1;  // when the results panel came up; < 0 before
    bool leaving_ = false;
    std::string lastLapCounter_;
    std::vector<engine::Transform*> nodes_;
    size_t nodeIndex_ = 0;
};
