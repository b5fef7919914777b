#pragma once
// "GO!" on the head-up display when the countdown gives the start. The countdown itself shows
// nothing at the start; this sign watches for the race clock's object coming on (the countdown's
// last step) and shows its own label for a moment of game time, so a pause holds it too.

#include "engine/core/game_object.hpp"

class StartSign : public engine::BehaviourOf<StartSign> {
public:
    engine::GameObject* raceClock = nullptr;  // the object the countdown switches on at the start
    engine::GameObject* sign = nullptr;       // the label's object, off until the start
    float showSeconds = 1.2f;                 // seconds of game time

    // Every frame: switches `sign` on at the first frame the clock is on, off once showSeconds
    // have passed. Once only: the clock going off and on again later shows nothing.
    void update() override;

private:
    bool started_ = false;
    float left_ = 0;
};
