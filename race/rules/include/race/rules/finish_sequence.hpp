#pragma once
// The end of a race, shared by the finish lines: the player's car stops being driven, the finish
// camera and music come on; the lap-counting lines also stop the engine sound and the race clock.

#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"

class FinishSequence {
public:
    engine::GameObject* MyCar = nullptr;
    engine::GameObject* FinishCam = nullptr;
    engine::GameObject* ViewModes = nullptr;
    engine::GameObject* LevelMusic = nullptr;
    engine::AudioSource* FinishMusic = nullptr;
    engine::GameObject* TimeManager = nullptr;  // switched off when the sequence stops the clock

protected:
    // How a finish line's sequence differs from the lap-counting lines' (the defaults).
    struct Steps {
        engine::GameObject* offWithCar = nullptr;  // also switched off while the car is off
        bool stopsEngineSound = true;              // the car's AudioSource is disabled
        bool stopsClock = true;                    // TimeManager is switched off last
    };

    void runFinishSequence();  // with the default steps
    void runFinishSequence(const Steps& steps);
};
