#pragma once
// The player's speed on the head-up display, in whole kilometres per hour.

#include "engine/core/game_object.hpp"
#include "engine/ui/text.hpp"

namespace engine {
class Rigidbody;
}

class Speedometer : public engine::BehaviourOf<Speedometer> {
public:
    engine::Rigidbody* car = nullptr;
    engine::ui::Text* reading = nullptr;  // shows the number alone

    // Every frame: the length of the car's velocity (metres per second) × 3.6, rounded. The label
    // is written only when the number changes.
    void update() override;
    int shown() const { return shown_; }

private:
    int shown_ = -1;
};
