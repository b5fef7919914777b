#pragma once
// The start countdown: keeps the race clock and the start-dependent objects off, shows "3", "2"
// and "1" a second apart with a beep each, then gives the start.

#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/routine.hpp"

class CountDown : public engine::BehaviourOf<CountDown> {
public:
    engine::GameObject* countDown = nullptr;  // the countdown label
    engine::AudioSource* GetReady = nullptr;
    engine::AudioSource* GoAudio = nullptr;
    engine::GameObject* LapTimer = nullptr;  // carries the LapTimeManager and the clock labels
    std::vector<engine::GameObject*> CarControls;
    engine::AudioSource* musicBackground = nullptr;

    // At creation: switches the clock and CarControls off and starts the countdown.
    void awake() override;

private:
    engine::Routine CountStart();
    void showDigit(const char* digit);
};
