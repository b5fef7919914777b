#include <benchmark/benchmark.h>

#include <string>

#include "adkit/display/html_adm.hpp"
#include "display_test_support.hpp"

namespace {

// One billboard from its ad-unit lookup to its creative on screen, against the loopback ad
// service and bidder: 4 s of game time in frames of 1/60 s, run as fast as the exchange answers.
void billboardProgrammaticPath(benchmark::State& state) {
    display_test::Exchange exchange;
    display_test::KitRun run(exchange);
    double frames = 0;
    for (auto _ : state) {
        const display_test::Billboard board = display_test::makeBillboard(run.engine(), "Board", 300, 250);
        int frame = 0;
        for (; frame < 1'000'000 && !board.slot->showsProgrammaticCreative(); ++frame) run.engine().step(1 / 60.f);
        if (!board.slot->showsProgrammaticCreative()) state.SkipWithError("the creative never arrived");
        frames += frame;
        run.engine().destroy(*board.object);
        run.engine().step(1 / 60.f);
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(billboardProgrammaticPath)->Unit(benchmark::kMillisecond);

// Ad markup of about `kilobytes` KiB: banner tables with an image and text per cell.
std::string markupOf(int kilobytes) {
    std::string markup = "<html><body><table>";
    for (int cell = 0; markup.size() < static_cast<std::size_t>(kilobytes) * 1024; ++cell) {
        markup +=
            "<tr><td class=\"ad\"><img src=\"https://cdn.example.com/c/" + std::to_string(cell) +
            ".png?w=300&amp;h=250\" width=\"300\"><p>Fast cars, <b>faster</b> deals &mdash; tap now</p></td></tr>";
    }
    return markup + "</table></body></html>";
}

void markupReader(benchmark::State& state) {
    const std::string markup = markupOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        VorsaSdkScript::Display::HtmlAdm adm;
        adm.ParseAdmSrc(markup);
        benchmark::DoNotOptimize(adm.srcList.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(markup.size()));
}
BENCHMARK(markupReader)->Arg(1)->Arg(4)->Arg(16)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
