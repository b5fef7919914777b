// A three-minute race on the proving ground, simulated headless at 60 frames a second as
// `racer --headless` runs it: the three AI cars lapping, the player at full throttle.

#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/physics/physics_world.hpp"
#include "scenes/scenes.hpp"

namespace {

constexpr int kFps = 60;
constexpr int kRaceSeconds = 180;

void BM_ThreeMinuteRace(benchmark::State& state) {
    for (auto _ : state) {
        engine::Engine engine;
        engine::PhysicsWorld world(engine);
        engine.scenes().add("physicsTest", scenes::buildPhysicsTest);
        engine.loadSceneNow("physicsTest");
        engine.input().setAxis(engine::InputSource::Script, "Vertical", 1);
        for (int frame = 0; frame < kRaceSeconds * kFps; ++frame) engine.step(1.0f / kFps);
        benchmark::DoNotOptimize(engine.time().fixedTime);
    }
    // Wall seconds per simulated minute: elapsed time / (iterations × minutes a race).
    state.counters["wall_s_per_sim_minute"] = benchmark::Counter(
        kRaceSeconds / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThreeMinuteRace)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
