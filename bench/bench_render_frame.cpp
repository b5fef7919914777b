// Frame time of the physics proving ground in a 1280 x 720 window under the software renderer
// (run under xvfb-run where there is no display), seen through the chase and minimap cameras with
// the collider view on, and the draw calls per frame.
//
//   xvfb-run -a -s '-screen 0 1280x720x24' ./bench_render_frame

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "driving_view.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/display.hpp"
#include "scenes/scenes.hpp"

namespace {

struct ProvingGround {
    engine::Engine engine;
    engine::PhysicsWorld physics{engine};
    std::unique_ptr<engine::render::Display> display;
    std::string error;

    ProvingGround() {
        engine::render::DisplaySettings settings;
        settings.vsync = false;
        settings.showColliders = true;
        display = engine::render::Display::open(engine, settings, error);
        if (!display) return;
        engine.scenes().add("physicsTest", scenes::buildPhysicsTest);
        engine.loadSceneNow("physicsTest");
        racetest::addDrivingView(engine, engine.find("PlayerCar")->transform());
        // Past the start: the cars are driving.
        for (int i = 0; i < 120; ++i) step();
    }
    void step() {
        display->pollEvents();
        engine.step(1.0f / 60);
    }
};

bool haveDisplay(benchmark::State& state) {
    const char* d = std::getenv("DISPLAY");
    if (d && *d) return true;
    state.SkipWithError("no display: run under xvfb-run -a -s '-screen 0 1280x720x24'");
    return false;
}

// A whole frame: physics steps, the game's components, drawing and the buffer swap.
void BM_ProvingGroundFrame(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    ProvingGround g;
    if (!g.display) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    for (auto _ : state) g.step();
    state.counters["draw_calls"] = g.display->stats().drawCalls;
    state.counters["triangles"] = g.display->stats().triangles;
}
// The software renderer draws on threads of its own: wall time is the frame time.
BENCHMARK(BM_ProvingGroundFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// Drawing only: the same picture again, without advancing the game.
void BM_ProvingGroundDraw(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    ProvingGround g;
    if (!g.display) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    for (auto _ : state) g.display->render([](void*) {}, nullptr);
    state.counters["draw_calls"] = g.display->stats().drawCalls;
}
BENCHMARK(BM_ProvingGroundDraw)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
