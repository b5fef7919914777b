// Parsing and laying out rich text: nested tags at two sizes (the time per byte should not grow
// with the size), and a label drawn again unchanged (its layout is kept).

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/engine.hpp"
#include "engine/render/font.hpp"
#include "engine/render/rich_text.hpp"
#include "engine/ui/text.hpp"

namespace {

// Tags nested `depth` deep and closed again, about 40 bytes a level.
std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<b><color=#00FF00><size=" + std::to_string(i + 1) + ">x";
    for (int i = 0; i < depth; ++i) text += "</size></color></b>y";
    return text;
}

void BM_RichTextNestedParse(benchmark::State& state) {
    const std::string text = nested(static_cast<int>(state.range(0)));
    engine::RichTextParser parser;
    std::vector<engine::RichTextRun> runs;
    for (auto _ : state) {
        parser.parse(text, runs);
        benchmark::DoNotOptimize(runs.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_RichTextNestedParse)->Arg(400)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_RichTextNestedLayout(benchmark::State& state) {
    const std::string text = nested(static_cast<int>(state.range(0)));
    engine::Engine engine;
    const engine::Fonts& fonts = engine.extension<engine::Fonts>();
    engine::TextLayout layout;
    for (auto _ : state) {
        layout.layout(fonts, text, {});
        benchmark::DoNotOptimize(layout.runs().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_RichTextNestedLayout)->Arg(400)->Arg(4000)->Unit(benchmark::kMicrosecond);

// A label asked for its layout each frame, its text unchanged.
void BM_UnchangedLabelLayout(benchmark::State& state) {
    engine::Engine engine;
    auto& object = engine.createObject("Label");
    auto& label = object.addComponent<engine::ui::Text>();
    label.setText(nested(4000));
    const engine::Fonts& fonts = engine.extension<engine::Fonts>();
    for (auto _ : state) benchmark::DoNotOptimize(label.layout(fonts, 400).width());
}
BENCHMARK(BM_UnchangedLabelLayout)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
