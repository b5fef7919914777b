// Cost of the engine's frame: hook dispatch over many behaviours, and routines waiting on time.

#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include "engine/core/engine.hpp"

namespace {

class Empty : public engine::BehaviourOf<Empty> {
public:
    void update() override {}
    void lateUpdate() override {}
};

// Overrides no frame hook, as most of a scene's behaviours.
class Idle : public engine::BehaviourOf<Idle> {
public:
    void start() override {}
};

class Waiter : public engine::BehaviourOf<Waiter> {
public:
    void start() override { engine().startRoutine(*this, loop()); }

private:
    engine::Routine loop() {
        for (;;) co_await engine::waitSeconds(0.5f);
    }
};

template <class T>
void fill(engine::Engine& e, int count) {
    engine::Engine::BuildScope scope(e);
    for (int i = 0; i < count; ++i) e.createObject("o").addComponent<T>();
}

// Frames of state.range(0) objects with a T each, after a first frame that starts them; the
// time per frame is also given per T as `perItem`.
template <class T>
void measureFrames(benchmark::State& state, const char* perItem) {
    engine::Engine e;
    e.time().fixedDeltaTime = 1000;  // keep physics steps out of the measurement
    const int n = static_cast<int>(state.range(0));
    fill<T>(e, n);
    e.step(1.0f / 60);
    long long before = allocationCount();
    for (auto _ : state) e.step(1.0f / 60);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations());
    state.counters[perItem] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One frame of 10,000 active behaviours with empty hooks (no physics step in the frame).
void BM_FrameOfEmptyBehaviours(benchmark::State& state) { measureFrames<Empty>(state, "ns_per_behaviour"); }
BENCHMARK(BM_FrameOfEmptyBehaviours)->Arg(10000);

// One frame of 10,000 active behaviours that override no frame hook: the frame passes them by.
void BM_FrameOfIdleBehaviours(benchmark::State& state) { measureFrames<Idle>(state, "ns_per_behaviour"); }
BENCHMARK(BM_FrameOfIdleBehaviours)->Arg(10000);

// 10,000 routines waiting on scaled seconds, checked (and every 30th frame resumed) per frame.
void BM_FrameOfWaitingRoutines(benchmark::State& state) { measureFrames<Waiter>(state, "ns_per_routine"); }
BENCHMARK(BM_FrameOfWaitingRoutines)->Arg(10000);

class Sought : public engine::BehaviourOf<Sought> {};

// findObjectOfType in a scene of state.range(0) objects (ten levels under each of a tenth of them
// as roots) whose one holder of the type is the last object made; the cost should not grow with
// the scene.
void BM_FindObjectOfType(benchmark::State& state) {
    engine::Engine e;
    const int n = static_cast<int>(state.range(0));
    {
        engine::Engine::BuildScope scope(e);
        engine::GameObject* parent = nullptr;
        for (int i = 0; i < n; ++i) {
            parent = &e.createObject("o", i % 10 == 0 ? nullptr : parent);
            parent->addComponent<Empty>();
        }
        parent->addComponent<Sought>();
    }
    benchmark::DoNotOptimize(e.findObjectOfType<Sought>());
    for (auto _ : state) benchmark::DoNotOptimize(e.findObjectOfType<Sought>());
}
BENCHMARK(BM_FindObjectOfType)->Arg(100)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
