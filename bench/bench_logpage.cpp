// The log page's work in one physics step (GameLog_Core's step: rendering the step's entry into
// the newest block, and every 12th step the culling, content size, count label and stacking) on
// a page of 100,000 rendered entries against one of 100. Each measured step logs one entry; a
// run is a whole number of blocks and maintenance intervals (1320 steps), so both pages open
// blocks and lay out as often. The ratio of the two is printed and reported as a counter; it
// should stay below 2. The same for the whole engine frame around the step (frame_ratio), which
// adds the engine's own walk over every behaviour, one per block.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "log_page_parts.hpp"

namespace {

constexpr int kMeasuredSteps = 1320;

struct FilledPage {
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    GameLog_Core* core = nullptr;

    explicit FilledPage(int entries) {
        logpagetest::resetClassStates();
        {
            engine::Engine::BuildScope scope(*engine);
            core = &logpagetest::attachCore(*engine, logpagetest::buildPage(*engine));
        }
        engine->step(logpagetest::kStep);
        for (int n = 0; n < entries; ++n) GameLog::Log(entryText(n));
        // At most 11 entries per block and three steps per block; then a little more, so the
        // last maintenance has run.
        for (int step = 0; step < 3 * (entries / 11 + 1) + 24; ++step) engine->step(logpagetest::kStep);
    }
    ~FilledPage() {
        engine.reset();
        logpagetest::resetClassStates();
    }
    static std::string entryText(int n) { return "lap " + std::to_string(n % 3 + 1) + " finished in 01:02.3"; }
};

std::map<std::string, double> secondsPerStep;

template <bool wholeFrame>
void BM_LogPageStep(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    FilledPage page(entries);
    int n = entries;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        GameLog::Log(FilledPage::entryText(n++));
        if (wholeFrame) page.engine->step(logpagetest::kStep);
        else page.core->fixedUpdate();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
    secondsPerStep[std::string(wholeFrame ? "frame" : "step") + std::to_string(entries)] =
        spent.count() / static_cast<double>(state.iterations());
    state.counters["blocks"] = static_cast<double>(GameLog::AllTextOBJ.size());
}
BENCHMARK(BM_LogPageStep<false>)->Arg(100)->Arg(100000)->Iterations(kMeasuredSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogPageStep<true>)->Arg(100)->Arg(100000)->Iterations(kMeasuredSteps)->Unit(benchmark::kMicrosecond);

void BM_LogPageStepRatio(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(secondsPerStep.size());
    const double ratio = secondsPerStep["step100000"] / secondsPerStep["step100"];
    const double frameRatio = secondsPerStep["frame100000"] / secondsPerStep["frame100"];
    state.counters["ratio"] = ratio;
    state.counters["frame_ratio"] = frameRatio;
    std::printf("log page step at 100,000 entries / at 100: %.2f (whole frame: %.2f)\n", ratio, frameRatio);
}
BENCHMARK(BM_LogPageStepRatio)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
