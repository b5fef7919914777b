// Cost of the engine's frame: hook dispatch over many behaviours, and routines waiting on time.

#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"


#include "engine/engine.hpp"

namespace {

class Empty : public engine::BehaviourOf<Empty> {
public:
    void update() override {}
    void lateUpdate() override {}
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

// One frame of 10,000 active behaviours with empty hooks (no physics step in the frame).
void BM_FrameOfEmptyBehaviours(benchmark::State& state) {
    engine::Engine e;
    e.time().fixedDeltaTime = 1000;  // keep physics steps out of the measurement
    const int n = static_cast<int>(state.range(0));
    fill<Empty>(e, n);
    e.step(1.0f / 60);
    long long before = allocationCount();
    for (auto _ : state) e.step(1.0f / 60);
    state.counters["allocs_per_frame"] = static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOfEmptyBehaviours)->Arg(10000);

// 10,000 routines waiting on scaled seconds, checked (and every 30th frame resumed) per frame.
void BM_FrameOfWaitingRoutines(benchmark::State& state) {
    engine::Engine e;
    e.time().fixedDeltaTime = 1000;
    const int n = static_cast<int>(state.range(0));
    fill<Waiter>(e, n);
    e.step(1.0f / 60);
    long long before = allocationCount();
    for (auto _ : state) e.step(1.0f / 60);
    state.counters["allocs_per_frame"] = static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["ns_per_routine"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOfWaitingRoutines)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
