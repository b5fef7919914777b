// The log console's cost per logged message and per drawn frame, with 100 and with 100,000
// entries collected. Both should stay flat: the 100,000 run reports its time over the 100 run's
// as `ratio` (below 2 is flat), and the program prints both ratios at the end. The poisoned runs
// (second argument 1) collect, first of all, an ad headline that leaves its tags open and one
// that closes tags it never opened, and log such a headline as their one message.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "allocation_counter.hpp"
#include "devtools/console/console_gui_controller.hpp"
#include "engine/core/engine.hpp"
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

// Headlines as an ad network might send them: tags left open, tags closed that were never opened.
const std::string kUnclosedHeadline = "<b><size=40><color=red>Spring sale on all-season tyres";
const std::string kOverclosedHeadline = "</color></size></b>Spring sale, closed twice</b>";

struct ConsoleRig {
    engine::Engine engine;
    Console* console = nullptr;
    ConsoleRig(long entries, bool poisoned) {
        engine.application().productName = "Racer";
        engine.application().version = "0.1.0";
        engine.application().screenWidth = 1920;
        engine.application().screenHeight = 1080;
        (void)engine.extension<engine::Fonts>();
        console = &engine.createObject("Console").addComponent<Console>();
        engine.step(1.0f / 60);
        if (poisoned) {
            engine.log().write(engine::LogType::Log, kUnclosedHeadline);
            engine.log().write(engine::LogType::Log, kOverclosedHeadline);
        }
        for (long i = 0; i < entries; ++i) log(i);
    }
    void log(long i) {
        engine.log().write(i % 4 == 0 ? engine::LogType::Warning : engine::LogType::Log,
                           "<color=yellow>Billboard " + std::to_string(i % 13) + "</color> asked for an ad unit",
                           "at VorsaAdRequest.Start()\n");
    }
};

// Times per iteration, indexed by poisoned (0 or 1).
double fewLogNanos[2] = {}, manyLogNanos[2] = {}, fewFrameNanos[2] = {}, manyFrameNanos[2] = {};

void report(benchmark::State& state, double nanosPerIteration, double* few, double* many) {
    const auto poisoned = static_cast<std::size_t>(state.range(1));
    if (state.range(0) == kFew) few[poisoned] = nanosPerIteration;
    if (state.range(0) == kMany) {
        many[poisoned] = nanosPerIteration;
        if (few[poisoned] > 0) state.counters["ratio"] = many[poisoned] / few[poisoned];
    }
}

// One message through the engine log into the console. The console is made again (outside the
// timing) whenever it has doubled, so the run stays near its number of entries.
void BM_ConsoleLogOneMessage(benchmark::State& state) {
    const long entries = state.range(0);
    const bool poisoned = state.range(1) != 0;
    auto rig = std::make_unique<ConsoleRig>(entries, poisoned);
    long logged = entries;
    const std::string message = poisoned ? kUnclosedHeadline : "<color=yellow>Ad unit requested</color> for 300x250";
    const std::string trace = "at VorsaAdRequest.Start()\n";
    Clock::duration timed{};
    auto from = Clock::now();
    for (auto _ : state) {
        rig->engine.log().write(engine::LogType::Log, message, trace);
        if (++logged >= 2 * entries) {
            timed += Clock::now() - from;
            state.PauseTiming();
            rig = std::make_unique<ConsoleRig>(entries, poisoned);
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
BENCHMARK(BM_ConsoleLogOneMessage)
    ->Args({kFew, 0})
    ->Args({kMany, 0})
    ->Args({kFew, 1})
    ->Args({kMany, 1})
    ->Unit(benchmark::kNanosecond);

// One GUI pass of the open console, scrolled to its end, after the entries are laid out.
void BM_ConsoleDrawnFrame(benchmark::State& state) {
    ConsoleRig rig(state.range(0), state.range(1) != 0);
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
BENCHMARK(BM_ConsoleDrawnFrame)
    ->Args({kFew, 0})
    ->Args({kMany, 0})
    ->Args({kFew, 1})
    ->Args({kMany, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (std::size_t poisoned = 0; poisoned < 2; ++poisoned) {
        const char* kind = poisoned ? ", poisoned" : "";
        if (fewLogNanos[poisoned] > 0 && manyLogNanos[poisoned] > 0)
            std::printf("console log, one message%s, %ld over %ld entries: ratio %.2f\n", kind, kMany, kFew,
                        manyLogNanos[poisoned] / fewLogNanos[poisoned]);
        if (fewFrameNanos[poisoned] > 0 && manyFrameNanos[poisoned] > 0)
            std::printf("console drawn frame%s, %ld over %ld entries: ratio %.2f\n", kind, kMany, kFew,
                        manyFrameNanos[poisoned] / fewFrameNanos[poisoned]);
    }
    return 0;
}
