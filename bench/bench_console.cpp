// The log console's cost per logged message and per drawn frame, with 100 and with 100,000
// entries collected. Both should stay flat: the 100,000 run reports its time over the 100 run's
// as `ratio` (below 2 is flat), and the program prints both ratios at the end.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "allocation_counter.hpp"
#include "devtools/console/console_gui_controller.hpp"
#include "engine/engine.hpp"
#include "engine/render/font.hpp"
#include "engine/render/text_layout.hpp"
#include "engine/ui/gui.hpp"

namespace {

using Console = Cindral::ConsoleGUIController;
using Clock = std::chrono::steady_clock;

constexpr long kFew = 100;
constexpr long kMany = 100000;

// Does the text work a drawing backend does (a layout of every box's text) and keeps the view
// scrolled to the end of the log, where the newest entries are.
class MeasuringBackend : public engine::gui::GuiBackend {
public:
    explicit MeasuringBackend(const engine::Fonts& fonts) : fonts_(fonts) {}
    void box(const engine::Rect& position, std::string_view text, const engine::gui::GUIStyle& style) override {
        if (text.empty()) return;
        layout_.layout(fonts_, text, style.layoutSettings(position.width));
        benchmark::DoNotOptimize(layout_.height());
    }
    engine::Vector2 beginScrollView(const engine::Rect& position, engine::Vector2, const engine::Rect& view, bool,
                                    bool) override {
        return {0, std::max(0.0f, view.height - position.height)};
    }
    void endScrollView() override {}

private:
    const engine::Fonts& fonts_;
    engine::TextLayout layout_;
};

struct ConsoleRig {
    engine::Engine engine;
    Console* console = nullptr;
    explicit ConsoleRig(long entries) {
        engine.application().productName = "Racer";
        engine.application().version = "0.1.0";
        engine.application().screenWidth = 1920;
        engine.application().screenHeight = 1080;
        (void)engine.extension<engine::Fonts>();
        console = &engine.createObject("Console").addComponent<Console>();
        engine.step(1.0f / 60);
        for (long i = 0; i < entries; ++i) log(i);
    }
    void log(long i) {
        engine.log().write(i % 4 == 0 ? engine::LogType::Warning : engine::LogType::Log,
                           "<color=yellow>Billboard " + std::to_string(i % 13) + "</color> asked for an ad unit",
                           "at VorsaAdRequest.Start()\n");
    }
};

double fewLogNanos = 0, manyLogNanos = 0, fewFrameNanos = 0, manyFrameNanos = 0;

void report(benchmark::State& state, double nanosPerIteration, double& few, double& many) {
    if (state.range(0) == kFew) few = nanosPerIteration;
    if (state.range(0) == kMany) {
        many = nanosPerIteration;
        if (few > 0) state.counters["ratio"] = many / few;
    }
}

// One message through the engine log into the console. The console is made again (outside the
// timing) whenever it has doubled, so the run stays near its number of entries.
void BM_ConsoleLogOneMessage(benchmark::State& state) {
    const long entries = state.range(0);
    auto rig = std::make_unique<ConsoleRig>(entries);
    long logged = entries;
    const std::string message = "<color=yellow>Ad unit requested</color> for 300x250";
    const std::string trace = "at VorsaAdRequest.Start()\n";
    Clock::duration timed{};
    auto from = Clock::now();
    for (auto _ : state) {
        rig->engine.log().write(engine::LogType::Log, message, trace);
        if (++logged >= 2 * entries) {
            timed += Clock::now() - from;
            state.PauseTiming();
            rig = std::make_unique<ConsoleRig>(entries);
            logged = entries;
            state.ResumeTiming();
            from = Clock::now();
        }
    }
    timed += Clock::now() - from;
    const double nanos =
        std::chrono::duration<double, std::nano>(timed).count() / static_cast<double>(state.iterations());
    report(state, nanos, fewLogNanos, manyLogNanos);
}
BENCHMARK(BM_ConsoleLogOneMessage)->Arg(kFew)->Arg(kMany)->Unit(benchmark::kNanosecond);

// One GUI pass of the open console, scrolled to its end, after the entries are laid out.
void BM_ConsoleDrawnFrame(benchmark::State& state) {
    ConsoleRig rig(state.range(0));
    MeasuringBackend backend(rig.engine.extension<engine::Fonts>());
    auto& gui = rig.engine.extension<engine::gui::Gui>();
    gui.setBackend(&backend);
    rig.console->onGUI();
    const long long allocationsBefore = allocationCount();
    const auto from = Clock::now();
    for (auto _ : state) rig.console->onGUI();
    const double nanos =
        std::chrono::duration<double, std::nano>(Clock::now() - from).count() / static_cast<double>(state.iterations());
    state.counters["allocs/frame"] =
        static_cast<double>(allocationCount() - allocationsBefore) / static_cast<double>(state.iterations());
    gui.setBackend(nullptr);
    report(state, nanos, fewFrameNanos, manyFrameNanos);
}
BENCHMARK(BM_ConsoleDrawnFrame)->Arg(kFew)->Arg(kMany)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (fewLogNanos > 0 && manyLogNanos > 0)
        std::printf("console log, one message, %ld over %ld entries: ratio %.2f\n", kMany, kFew,
                    manyLogNanos / fewLogNanos);
    if (fewFrameNanos > 0 && manyFrameNanos > 0)
        std::printf("console drawn frame, %ld over %ld entries: ratio %.2f\n", kMany, kFew,
                    manyFrameNanos / fewFrameNanos);
    return 0;
}
