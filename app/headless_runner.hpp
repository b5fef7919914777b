#pragma once
// Runs the engine without a window: a fixed frame time of 1/fps, as fast as the machine can,
// until --seconds of real frame time have passed or the game asks to quit.

#include "engine/engine.hpp"
#include "engine/input_script.hpp"

struct HeadlessRun {
    int fps = 60;
    double seconds = -1;  // < 0: until the game quits; a count of frames past 9e18 runs for ever too
    engine::InputScript* input = nullptr;
};

void runHeadless(engine::Engine& engine, const HeadlessRun& run);
