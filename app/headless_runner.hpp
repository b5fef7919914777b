#pragma once
// Runs the engine without a window: a fixed frame time of 1/fps, as fast as the machine can (or,
// paced, no faster than real time), until --seconds of frame time have passed or the game asks
// to quit.

#include <chrono>
#include <functional>

#include "engine/core/engine.hpp"
#include "engine/core/input_script.hpp"

struct HeadlessRun {
    int fps = 60;
    double seconds = -1;  // < 0: until the game quits; a count of frames past 9e18 runs for ever too
    engine::InputScript* input = nullptr;
    // Each frame waits until its end is due in real time. The ad timeline waits in game time
    // while the network answers in real time; unpaced, game time outruns the replies.
    bool realtime = false;
    // Called before each frame (a replay's input goes in); the run ends when it returns false.
    std::function<bool()> beforeFrame;
};

// When frame `frame` (from 0) of a paced run is due, counted from the run's start: the real time
// at its end, (frame + 1) / fps seconds, so a run of T seconds lasts at least T seconds.
std::chrono::nanoseconds frameDueTime(long long frame, int fps);

void runHeadless(engine::Engine& engine, const HeadlessRun& run);
