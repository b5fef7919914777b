/*
 * Times the decoding of PNG and JPEG images held in memory, and one poll of an HTTP client that
 * was given no request. The test image is drawn and encoded before the timed loop, so the decoding
 * figures exclude that work.
 */
#include "engine/http/frame_client.hpp"
#include "engine/http/image.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Appends rather than assigns, because the JPEG writer hands over its output in several pieces.
void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// A side × side creative with smooth gradients, the way banner art compresses.
std::string encodedCreative(int side, bool jpeg) {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The casts keep the low eight bits, so in a 1024 image red runs from 0 to 255 four
            // times across a row.
            rgb.insert(rgb.end(), {static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                                   static_cast<unsigned char>((x * y) >> 6)});
        }
    }
    std::string bytes;
    if (jpeg) {
        stbi_write_jpg_to_func(&append, &bytes, side, side, 3, rgb.data(), 90);
    } else {
        // The last argument is the row stride in bytes: rows are packed, so 256 pixels take 768.
        stbi_write_png_to_func(&append, &bytes, side, side, 3, rgb.data(), side * 3);
    }
    return bytes;
}

void decodeCreative(benchmark::State& state, bool jpeg) {
    const int side = static_cast<int>(state.range(0));
    const std::string bytes = encodedCreative(side, jpeg);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::http::decodeImage(bytes));
    }
    // Items are pixels, 65,536 per iteration at side 256, which makes the rates of both sizes
    // comparable.
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_DecodePng(benchmark::State& state) { decodeCreative(state, false); }
BENCHMARK(BM_DecodePng)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg(benchmark::State& state) { decodeCreative(state, true); }
BENCHMARK(BM_DecodeJpeg)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// What the frame loop pays for the HTTP service when no request is in flight.
void BM_IdlePoll(benchmark::State& state) {
    engine::http::FrameClient client;
    for (auto _ : state) {
        client.poll();
    }
}
BENCHMARK(BM_IdlePoll);

}  // namespace

BENCHMARK_MAIN();
