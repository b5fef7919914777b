// Frame time at 1280 x 720 under the software renderer (run under xvfb-run where there is no
// display), and draw calls per frame:
// - the physics proving ground, seen through the chase and minimap cameras with the collider view;
// - the "timeChallenge" race scene as the game builds it (circuit, cars, billboards, HUD, minimap);
// - the same race with dressing round the circuit: 1,200 trees, 400 tyre stacks and 24 stands, as
//   instanced meshes (each kind one draw call, and one more in the shadow map where it casts);
// - the race with a best lap's ghost car beside the player's (its cost: the difference from the
//   plain race at the same preset).
// Each runs at a graphics preset and reports its draw calls (the shadow map's too), the samples
// per pixel and the 3D scene's size, the heap allocations (operator new) per frame, and per frame
// in milliseconds: the wall time, the whole process's CPU time (every thread: the driver's and the
// software rasterizer's too) and the main thread's. first_frame_ms is the wall time of the first
// frame after the scene's load (the driver compiles its shader variants in it).
//
//   LP_NUM_THREADS=4 xvfb-run -a -s '-screen 0 1280x720x24' ./bench_render_frame

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "allocation_counter.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/display.hpp"
#include "engine/render/graphics_quality.hpp"
#include "engine/render/mesh_instances.hpp"
#include "engine/render/primitives.hpp"
#include "racetest/driving_view.hpp"
#include "scenes/car_builder.hpp"
#include "scenes/scenes.hpp"

namespace {

enum class Scene { ProvingGround, TimeChallenge, DressedTimeChallenge, GhostTimeChallenge };

using engine::GraphicsPreset;

// CPU seconds used so far by `who` (RUSAGE_SELF: every thread of the process; RUSAGE_THREAD: the
// calling one), user and system.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](timeval t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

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

    double firstFrameSeconds = 0;

    Window(Scene scene, GraphicsPreset preset, bool shadows) {
        engine.extension<engine::PhysicsWorld>();
        engine.extension<engine::GraphicsQuality>().choose(preset);
        engine::platform::DisplaySettings settings;
        settings.vsync = false;
        settings.showColliders = scene == Scene::ProvingGround;
        settings.shadows = shadows;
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
            // A best lap's ghost beside the player's car, in the chase camera's view.
            if (scene == Scene::GhostTimeChallenge) {
                const engine::Transform& car = engine.find("PlayerCar")->transform();
                scenes::buildGhostCar(engine, {{0, car.position() + car.right() * 3.5f, car.rotation()}});
            }
        }
        const auto start = std::chrono::steady_clock::now();
        step();
        firstFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Past the countdown: the cars are driving.
        for (int i = 1; i < 240; ++i) step();
    }
    void step() {
        static_cast<void>(display->pollEvents());  // a close request does not end a measurement
        engine.step(1.0f / 60);
    }
};

// nullptr (and the benchmark skipped) without a display or a window.
std::unique_ptr<Window> open(benchmark::State& state, Scene scene, GraphicsPreset preset, bool shadows = true) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) {
        state.SkipWithError("no display: run under xvfb-run -a -s '-screen 0 1280x720x24'");
        return nullptr;
    }
    auto w = std::make_unique<Window>(scene, preset, shadows);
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
    state.counters["scene_width"] = w.display->sceneWidth();
    state.counters["scene_height"] = w.display->sceneHeight();
    state.counters["first_frame_ms"] = w.firstFrameSeconds * 1e3;
}

// Runs `frame` for every iteration and reports its wall, process and main-thread times per frame.
template <class Frame>
void measure(benchmark::State& state, Frame frame) {
    const auto wallBefore = std::chrono::steady_clock::now();
    const double processBefore = cpuSeconds(RUSAGE_SELF), mainBefore = cpuSeconds(RUSAGE_THREAD);
    for (auto _ : state) frame();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double process = cpuSeconds(RUSAGE_SELF) - processBefore, main = cpuSeconds(RUSAGE_THREAD) - mainBefore;
    const auto perFrameMs = [&state](double seconds) {
        return benchmark::Counter(seconds * 1e3, benchmark::Counter::kAvgIterations);
    };
    state.counters["wall_ms"] = perFrameMs(wall);
    state.counters["process_cpu_ms"] = perFrameMs(process);
    state.counters["main_cpu_ms"] = perFrameMs(main);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) / wall);
}

// A whole frame: physics steps, the game's components, drawing and the buffer swap.
void BM_Frame(benchmark::State& state, Scene scene, GraphicsPreset preset, bool shadows = true) {
    auto w = open(state, scene, preset, shadows);
    if (!w) return;
    const long long before = allocationCount();
    measure(state, [&w] { w->step(); });
    report(state, *w);
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocationCount() - before), benchmark::Counter::kAvgIterations);
}

// Drawing only: the same picture again, without advancing the game.
void BM_Draw(benchmark::State& state, Scene scene, GraphicsPreset preset) {
    auto w = open(state, scene, preset);
    if (!w) return;
    measure(state, [&w] { w->display->render([](void*) {}, nullptr); });
    report(state, *w);
}

// The software renderer draws on threads of its own: wall time is the frame time. The CPU column
// is the calling thread's: with Mesa's threaded dispatch (the window's default; mesa_glthread=false
// turns it off) the driver's own work is on its thread, not in that column; process_cpu_ms counts
// every thread.
#define RENDER_BENCHMARK(...) BENCHMARK_CAPTURE(__VA_ARGS__)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime()
RENDER_BENCHMARK(BM_Frame, proving_ground, Scene::ProvingGround, GraphicsPreset::High);
RENDER_BENCHMARK(BM_Frame, time_challenge_high, Scene::TimeChallenge, GraphicsPreset::High);
RENDER_BENCHMARK(BM_Frame, time_challenge_medium, Scene::TimeChallenge, GraphicsPreset::Medium);
RENDER_BENCHMARK(BM_Frame, time_challenge_low, Scene::TimeChallenge, GraphicsPreset::Low);
RENDER_BENCHMARK(BM_Frame, dressed_time_challenge_high, Scene::DressedTimeChallenge, GraphicsPreset::High);
RENDER_BENCHMARK(BM_Frame, dressed_time_challenge_low, Scene::DressedTimeChallenge, GraphicsPreset::Low);
RENDER_BENCHMARK(BM_Frame, ghost_time_challenge_high, Scene::GhostTimeChallenge, GraphicsPreset::High);
RENDER_BENCHMARK(BM_Frame, time_challenge_high_no_shadows, Scene::TimeChallenge, GraphicsPreset::High, false);
RENDER_BENCHMARK(BM_Draw, time_challenge_high, Scene::TimeChallenge, GraphicsPreset::High);
RENDER_BENCHMARK(BM_Draw, time_challenge_low, Scene::TimeChallenge, GraphicsPreset::Low);

}  // namespace

BENCHMARK_MAIN();
