#pragma once
// What a recorded race starts from besides its input: the stored values a race reads as it
// starts (the stored lap, the computer drivers' pace), kept in a replay and put back into the
// preference store of its playback, so the race shows and decides what the recorded one did.

#include <vector>

#include "engine/core/engine.hpp"
#include "race/replay/replay.hpp"

// The values as they stand in `engine`'s store (the pace as this run races: its override counts).
[[nodiscard]] std::vector<replay::StartValue> raceStartValues(engine::Engine& engine);
// Sets them in `prefs`.
void putStartValues(engine::Prefs& prefs, const std::vector<replay::StartValue>& values);
