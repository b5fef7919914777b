#include "headless_runner.hpp"

#include <thread>

std::chrono::nanoseconds frameDueTime(long long frame, int fps) {
    // Whole seconds and the rest apart, so the product can't overflow in any run's length.
    const long long done = frame + 1;
    const long long second = std::chrono::nanoseconds(std::chrono::seconds(1)).count();
    return std::chrono::seconds(done / fps) + std::chrono::nanoseconds(done % fps * second / fps);
}

void runHeadless(engine::Engine& engine, const HeadlessRun& run) {
    const auto start = std::chrono::steady_clock::now();
    const float frame = 1.0f / static_cast<float>(run.fps);
    // Frames to run; none counted for a negative time, nor for one too long for the counter.
    const double wanted = run.seconds * run.fps + 1e-6;
    const bool endless = !(run.seconds >= 0) || !(wanted < 9e18);
    const long long frames = endless ? 0 : static_cast<long long>(wanted);
    for (long long done = 0; endless || done < frames; ++done) {
        if (engine.application().quitRequested) break;
        // Events stamped up to the end of this frame act in it.
        if (run.input) run.input->applyDue(engine, static_cast<double>(done + 1) / run.fps);
        if (run.beforeFrame && !run.beforeFrame()) break;
        if (run.realtime) std::this_thread::sleep_until(start + frameDueTime(done, run.fps));
        engine.step(frame);
    }
}
