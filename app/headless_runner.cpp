#include "headless_runner.hpp"

void runHeadless(engine::Engine& engine, const HeadlessRun& run) {
    const float frame = 1.0f / static_cast<float>(run.fps);
    const double frames = run.seconds < 0 ? -1 : run.seconds * run.fps;
    for (long long done = 0; frames < 0 || done < static_cast<long long>(frames + 1e-6); ++done) {
        if (engine.application().quitRequested) break;
        // Events stamped up to the end of this frame act in it.
        if (run.input) run.input->applyDue(engine, static_cast<double>(done + 1) / run.fps);
        engine.step(frame);
    }
}
