// Frame time at 1280 x 720 under the software renderer (run under xvfb-run where there is no
// display), and draw calls per frame:
// - the physics proving ground, seen through the chase and minimap cameras with the collider view;
// - the "timeChallenge" race scene as the game builds it (circuit, cars, billboards, HUD, minimap).
//
//   xvfb-run -a -s '-screen 0 1280x720x24' ./bench_render_frame

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/physics/physics_world.hpp"
#include "engine/platform/display.hpp"
#include "racetest/driving_view.hpp"
#include "scenes/scenes.hpp"

namespace {

enum class Scene { ProvingGround, TimeChallenge };

struct Window {
    engine::Engine engine;
    std::unique_ptr<engine::platform::Display> display;
    std::string error;

    explicit Window(Scene scene) {
        engine.extension<engine::PhysicsWorld>();
        engine::platform::DisplaySettings settings;
        settings.vsync = false;
        settings.showColliders = scene == Scene::ProvingGround;
        display = engine::platform::Display::open(engine, settings, error);
        if (!display) return;
        engine.application().assetsRoot = RACER_ASSETS_DIR;
        scenes::registerAll(engine.scenes());
        if (scene == Scene::ProvingGround) {
            engine.loadSceneNow("physicsTest");
            racetest::addDrivingView(engine, engine.find("PlayerCar")->transform());
        } else {
            engine.loadSceneNow("timeChallenge");
        }
        // Past the countdown: the cars are driving.
        for (int i = 0; i < 240; ++i) step();
    }
    void step() {
        static_cast<void>(display->pollEvents());  // a close request does not end a measurement
        engine.step(1.0f / 60);
    }
};

// nullptr (and the benchmark skipped) without a display or a window.
std::unique_ptr<Window> open(benchmark::State& state, Scene scene) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) {
        state.SkipWithError("no display: run under xvfb-run -a -s '-screen 0 1280x720x24'");
        return nullptr;
    }
    auto w = std::make_unique<Window>(scene);
    if (!w->display) {
        state.SkipWithError(w->error.c_str());
        return nullptr;
    }
    return w;
}

void report(benchmark::State& state, const Window& w) {
    state.counters["draw_calls"] = w.display->stats().drawCalls;
    state.counters["triangles"] = w.display->stats().triangles;
}

// A whole frame: physics steps, the game's components, drawing and the buffer swap.
void BM_Frame(benchmark::State& state, Scene scene) {
    auto w = open(state, scene);
    if (!w) return;
    for (auto _ : state) w->step();
    report(state, *w);
}

// Drawing only: the same picture again, without advancing the game.
void BM_Draw(benchmark::State& state, Scene scene) {
    auto w = open(state, scene);
    if (!w) return;
    for (auto _ : state) w->display->render([](void*) {}, nullptr);
    report(state, *w);
}

// The software renderer draws on threads of its own: wall time is the frame time.
BENCHMARK_CAPTURE(BM_Frame, proving_ground, Scene::ProvingGround)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Frame, time_challenge, Scene::TimeChallenge)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Draw, time_challenge, Scene::TimeChallenge)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
