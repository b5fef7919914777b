#pragma once
// The end of a race, shared by the three-lap and the one-lap finish lines: the player's car stops
// being driven, the finish camera and music come on, the race clock stops.

#include "engine/audio/audio_source.hpp"
#include "engine/engine.hpp"

class FinishSequence {
public:
    engine::GameObject* MyCar = nullptr;
    engine::GameObject* FinishCam = nullptr;
    engine::GameObject* ViewModes = nullptr;
    engine::GameObject* LevelMusic = nullptr;
    engine::AudioSource* FinishMusic = nullptr;
    engine::GameObject* TimeManager = nullptr;

protected:
    void runFinishSequence();
};
