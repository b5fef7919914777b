// Frame time at 1280 x 720 under the software renderer (run under xvfb-run where there is no
// display), and draw calls per frame:
// - the physics proving ground, seen through the chase and minimap cameras with the collider view;
// - the "timeChallenge" race scene as the game builds it (circuit, cars, billboards, HUD, minimap);
// - the same race with dressing round the circuit: 1,200 trees, 400 tyre stacks and 24 stands, as
//   instanced meshes (each kind one draw call, and one more in the shadow map where it casts).
// Each reports its draw calls (the shadow map's too), the samples per pixel of the frame and the
// heap allocations (operator new) per frame.
//
//   xvfb-run -a -s '-screen 0 1280x720x24' ./bench_render_frame

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "allocation_counter.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/display.hpp"
#include "engine/render/mesh_instances.hpp"
#include "engine/render/primitives.hpp"
#include "racetest/driving_view.hpp"
#include "scenes/scenes.hpp"

namespace {

enum class Scene { ProvingGround, TimeChallenge, DressedTimeChallenge };
// The whole look, or without one of its costs, to see what each takes.
enum class Look { Full, NoShadows, NoMultisampling };

// Copies of one mesh scattered over a square round the circuit, each kind on an object of its own.
void addDressing(engine::Engine& engine) {
    unsigned state = 12345;
    const auto next = [&state](float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    struct Kind {
        const char* name;
        std::shared_ptr<engine::Mesh> mesh;
        engine::Color color;
        int count;
        float y;
        bool standUp;  // cylinders lie along x
    };
    const Kind kinds[] = {
        {"Trunks", engine::primitives::cylinder(0.25f, 3, 8), {0.4f, 0.28f, 0.15f, 1}, 1200, 1.5f, true},
        {"Crowns", engine::primitives::cube({2.4f, 3, 2.4f}), {0.2f, 0.45f, 0.18f, 1}, 1200, 4, false},
        {"TyreStacks", engine::primitives::cylinder(0.45f, 1.2f, 12), {0.1f, 0.1f, 0.1f, 1}, 400, 0.6f, true},
        {"Stands", engine::primitives::cube({20, 6, 6}), {0.6f, 0.6f, 0.65f, 1}, 24, 3, false},
    };
    auto& root = engine.createObject("Dressing");
    for (const Kind& k : kinds) {
        auto& copies = engine.createObject(k.name, &root).addComponent<engine::MeshInstances>();
        copies.mesh = k.mesh;
        copies.material = std::make_shared<engine::Material>();
        copies.material->color = k.color;
        state = 12345;  // trunks and crowns at the same spots
        for (int i = 0; i < k.count; ++i) {
            const engine::Vector3 at{next(-300, 300), k.y, next(-300, 300)};
            const engine::Quaternion turn =
                k.standUp ? engine::Quaternion::angleAxis(90, {0, 0, 1})
                          : engine::Quaternion::angleAxis(137.5f * static_cast<float>(i), engine::Vector3::up());
            copies.poses.push_back(engine::Matrix4x4::trs(at, turn, engine::Vector3::one()));
        }
    }
}

struct Window {
    engine::Engine engine;
    std::unique_ptr<engine::platform::Display> display;
    std::string error;

    Window(Scene scene, Look look) {
        engine.extension<engine::PhysicsWorld>();
        engine::platform::DisplaySettings settings;
        settings.vsync = false;
        settings.showColliders = scene == Scene::ProvingGround;
        settings.shadows = look != Look::NoShadows;
        if (look == Look::NoMultisampling) settings.samples = 0;
        display = engine::platform::Display::open(engine, settings, error);
        if (!display) return;
        engine.application().assetsRoot = RACER_ASSETS_DIR;
        scenes::registerAll(engine.scenes());
        if (scene == Scene::ProvingGround) {
            engine.loadSceneNow("physicsTest");
            racetest::addDrivingView(engine, engine.find("PlayerCar")->transform());
        } else {
            engine.loadSceneNow("timeChallenge");
            if (scene == Scene::DressedTimeChallenge) addDressing(engine);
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
std::unique_ptr<Window> open(benchmark::State& state, Scene scene, Look look) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) {
        state.SkipWithError("no display: run under xvfb-run -a -s '-screen 0 1280x720x24'");
        return nullptr;
    }
    auto w = std::make_unique<Window>(scene, look);
    if (!w->display) {
        state.SkipWithError(w->error.c_str());
        return nullptr;
    }
    return w;
}

void report(benchmark::State& state, const Window& w) {
    state.counters["draw_calls"] = w.display->stats().drawCalls;
    state.counters["triangles"] = w.display->stats().triangles;
    state.counters["shadow_draw_calls"] = w.display->stats().shadowDrawCalls;
    state.counters["samples"] = w.display->samples();
}

// A whole frame: physics steps, the game's components, drawing and the buffer swap.
void BM_Frame(benchmark::State& state, Scene scene, Look look = Look::Full) {
    auto w = open(state, scene, look);
    if (!w) return;
    const long long before = allocationCount();
    for (auto _ : state) w->step();
    report(state, *w);
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocationCount() - before), benchmark::Counter::kAvgIterations);
}

// Drawing only: the same picture again, without advancing the game.
void BM_Draw(benchmark::State& state, Scene scene) {
    auto w = open(state, scene, Look::Full);
    if (!w) return;
    for (auto _ : state) w->display->render([](void*) {}, nullptr);
    report(state, *w);
}

// The software renderer draws on threads of its own: wall time is the frame time. The CPU column
// is the calling thread's: with Mesa's threaded dispatch (the window's default; mesa_glthread=false
// turns it off) the driver's own work is on its thread, not in that column.
BENCHMARK_CAPTURE(BM_Frame, proving_ground, Scene::ProvingGround)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Frame, time_challenge, Scene::TimeChallenge)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Frame, dressed_time_challenge, Scene::DressedTimeChallenge)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Frame, time_challenge_no_shadows, Scene::TimeChallenge, Look::NoShadows)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Frame, time_challenge_no_multisampling, Scene::TimeChallenge, Look::NoMultisampling)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Draw, time_challenge, Scene::TimeChallenge)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
