#include "headless_runner.hpp"

void runHeadless(engine::Engine& engine, const HeadlessRun& run) {
    const float frame = 1.0f / static_cast<float>(run.fps);
    // Frames to run; none counted for a negative time, nor for one too long for the counter.
    const double wanted = run.seconds * run.fps + 1e-6;
    const bool endless = !(run.seconds >= 0) || !(wanted < 9e18);
    const long long frames = endless ? 0 : static_cast<long long>(wanted);
    for (long long done = 0; endless || done < frames; ++done) {
        if (engine.application().quitRequested) break;
        // Events stamped up to the end of this frame act in it.
        if (run.input) run.input->applyDue(engine, static_cast<double>(done + 1) / run.fps);
        engine.step(frame);
    }
}
