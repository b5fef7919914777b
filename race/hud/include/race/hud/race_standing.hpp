#pragma once
// The player's place in a race against AI drivers, "2 / 4", from the checkpoint progress numbers
// (CarPosition): each car's standing is the greatest progress number any checkpoint holds for
// it; a car with a greater one is ahead, and of two with the same one, the car that reached it
// first. Once the race has placings of its own (ResultPlacings, shown at the finish), the
// player's placing stands instead.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/ui/text.hpp"
#include "race/hud/result_placings.hpp"
#include "race/rules/positions.hpp"

class RaceStanding : public engine::BehaviourOf<RaceStanding> {
public:
    std::vector<CarPosition*> checkpoints;
    int cars = 4;  // the player and the AI cars racing (at most 4)
    engine::ui::Text* place = nullptr;
    const ResultPlacings* placings = nullptr;  // optional: the results panel's placings

    // Every frame: takes the progress numbers and writes the place when it changed.
    void update() override;
    // 1 for the leader.
    int position() const { return position_; }

private:
    std::array<int, 4> best_{};
    std::array<std::int64_t, 4> since_{};
    int position_ = 0;
};
