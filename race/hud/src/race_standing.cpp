/*
 * Keeps each car's best progress number with the frame it was reached, and counts the cars ahead
 * of the player, who is index 0.
 */
#include "race/hud/race_standing.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/engine.hpp"

void RaceStanding::update() {
    const int count = std::clamp(cars, 1, 4);
    const std::int64_t frame = engine().time().frameCount;
    for (const CarPosition* c : checkpoints) {
        const int progress[4] = {c->humanpositionMAgnitude, c->AI1positionMAgnitude, c->AI2positionMAgnitude,
                                 c->AI3positionMAgnitude};
        for (size_t i = 0; i < 4; ++i)
            if (progress[i] > best_[i]) {
                best_[i] = progress[i];
                since_[i] = frame;
            }
    }
    int position = 1;
    // With both on 7, an AI car that got there at frame 100 beats a player who did at 130; equal
    // frames favour the player.
    for (size_t i = 1; i < static_cast<size_t>(count); ++i)
        if (best_[i] > best_[0] || (best_[i] == best_[0] && since_[i] < since_[0])) ++position;
    if (placings && placings->isActiveAndEnabled() && placings->place(0) > 0) position = placings->place(0);
    if (position == position_) return;
    position_ = position;
    if (place) place->setText(fmt::format("{} / {}", position, count));
}
