#pragma once
// What every race scene shares: the circuit, the cars, the countdown and race clock, the
// cameras, the head-up display, the pause menu and the results panel. Each race scene then adds
// the lines of its own race rules to the trigger objects.

#include <array>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/ui/text.hpp"
#include "menus/game_manager_script.hpp"
#include "scenes/car_builder.hpp"
#include "scenes/circuit_builder.hpp"

class RaceStanding;

namespace scenes {

struct LapLabels {
    engine::GameObject* minutes = nullptr;
    engine::GameObject* seconds = nullptr;
    engine::GameObject* tenths = nullptr;
};

struct RaceSetup {
    const char* circuitFile;
    const char* title;
    int laps;  // shown on the head-up display and the results panel
    int aiCars;
    bool clockOnlyRestart;  // the restart buttons use RestartCurrentLevelTimeChallenge
    bool bestLap;           // the head-up display shows the stored best lap
    bool aiResults;         // the results panel lists the AI cars' finishing times
    bool finishOrder;       // the results panel places the cars by their finishing order
};

struct RaceScene {
    CircuitTrack track;
    CircuitObjects circuit;
    CarParts player;
    std::vector<CarParts> ai;
    engine::GameObject* lines = nullptr;  // parent of the race rules' trigger volumes
    engine::GameObject* lapTimer = nullptr;
    engine::GameObject* lapCounter = nullptr;
    engine::GameObject* resultsPanel = nullptr;
    engine::GameObject* finishCam = nullptr;
    engine::GameObject* viewModes = nullptr;
    engine::GameObject* levelMusic = nullptr;
    engine::AudioSource* finishMusic = nullptr;
    LapLabels bestLap;
    std::array<LapLabels, 3> laps;
    std::array<LapLabels, 3> aiResults;
    // With AI cars: the player's place on the head-up display (its checkpoints set by the race).
    RaceStanding* standing = nullptr;
    // A race against AI cars: the placing beside each row (the player's first) and the winner's
    // line of the results panel.
    std::array<engine::ui::Text*, 4> places{};
    engine::ui::Text* winner = nullptr;
};

RaceScene buildRaceScene(engine::Engine& e, const RaceSetup& setup);

// The finish sequence's references, the same in every race scene.
template <class Finish>
void wireFinish(Finish& finish, const RaceScene& race) {
    finish.MyCar = race.player.root;
    finish.FinishCam = race.finishCam;
    finish.ViewModes = race.viewModes;
    finish.LevelMusic = race.levelMusic;
    finish.FinishMusic = race.finishMusic;
}

}  // namespace scenes
