#include "window_runner.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/audio/synth.hpp"
#include "engine/platform/audio_device.hpp"
#include "engine/platform/display.hpp"
#include "engine/render/graphics_quality.hpp"
#include "frame_pacer.hpp"
#include "product.hpp"

extern "C" {
// A namespace-scope const has internal linkage in C++ by default; this extern declaration makes
// the symbol visible outside, so it can be looked up by name.
extern const WindowModuleEntry racer_window_module;
const WindowModuleEntry racer_window_module{WindowModuleEntry::kInterface, product::kVersion, &runWindowed};
}

int runWindowed(engine::Engine& engine, const WindowRun& run) {
    engine::platform::DisplaySettings settings;
    settings.title = engine.application().productName;
    settings.width = run.width;
    settings.height = run.height;
    settings.fullscreen = run.fullscreen;
    settings.vsync = run.vsync && run.screenshotFile.empty();
    settings.gles = run.gles;
    settings.shadows = run.shadows;
    if (!run.graphics.empty())
        engine.extension<engine::GraphicsQuality>().choose(engine::graphicsPresetNamed(run.graphics));
    std::string error;
    auto display = engine::platform::Display::open(engine, settings, error);
    if (!display) {
        std::fprintf(stderr, "racer: cannot open the window: %s\n", error.c_str());
        return 1;
    }
    engine::platform::AudioDevice audio(engine.log());
    // Before the first frame, so no frame waits for the music to be worked out.
    engine::synth::makeSamplesNow();

    const bool screenshot = !run.screenshotFile.empty();
    const float fixedFrame = 1.0f / static_cast<float>(run.fps);
    const double endTime = run.seconds < 0 ? (screenshot ? 0.0 : -1.0) : run.seconds;
    double elapsed = 0;
    auto last = std::chrono::steady_clock::now();
    // Screenshot runs step fixed frames as fast as they can.
    const int cap = screenshot ? 0 : run.fpsCap < 0 ? FramePacer::defaultCap(display->refreshRate()) : run.fpsCap;
    FramePacer pacer(cap, display->vsyncClaimed(), display->refreshRate(), last);
    while (display->pollEvents() && !engine.application().quitRequested) {
        const auto now = std::chrono::steady_clock::now();
        const float frame =
            screenshot || run.fixedFrames ? fixedFrame : std::chrono::duration<float>(now - last).count();
        last = now;
        elapsed += frame;
        const bool lastFrame = endTime >= 0 && elapsed + 1e-6 >= endTime;
        // A screenshot needs only its own frame's scene; the few frames before it are drawn too.
        if (screenshot) display->setSceneDrawing(elapsed + 1e-6 >= endTime - 3 * fixedFrame);
        if (lastFrame && screenshot) display->requestScreenshot(run.screenshotFile);
        if (run.input) run.input->applyDue(engine, elapsed);
        if (run.beforeFrame && !run.beforeFrame()) break;
        engine.step(frame);
        audio.update(engine, frame);
        if (lastFrame) break;
        const auto delay = pacer.delayAfterFrame(std::chrono::steady_clock::now());
        if (delay > delay.zero()) std::this_thread::sleep_for(delay);
    }
    if (screenshot && !display->screenshotWritten()) {
        std::fprintf(stderr, "racer: the screenshot %s was not written\n", run.screenshotFile.c_str());
        return 3;
    }
    return 0;
}
