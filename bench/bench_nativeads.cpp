// The native-ads client: twenty loads at once against a loopback ad network (bid, markup, the
// first image and the icon downloaded and decoded each), an ad listing large images, and what
// tracking registered ads costs a frame.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "allocation_counter.hpp"
#include "engine/core/engine.hpp"
#include "engine/nativeads/native_ads.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/primitives.hpp"
#include "fake_network.hpp"

namespace {

using engine::nativeads::AdLoader;
using engine::nativeads::NativeAd;

// Counts a loader's outcomes and keeps its ads.
struct Outcomes {
    // Guards count and ads: the loader's handlers write both while the benchmark thread waits on
    // or clears them.
    std::mutex mutex;
    std::condition_variable changed;
    // Rises on success and on failure alike, so a failed load still ends the wait. It is not reset
    // between rounds; callers wait for a running total.
    int count = 0;
    std::vector<std::shared_ptr<NativeAd>> ads;

    // The handlers capture this as a plain pointer, so the object must stay alive and in place
    // while the loader can still raise events.
    void listen(AdLoader& loader) {
        loader.onNativeAdLoaded.subscribe([this](const AdLoader&, const engine::nativeads::NativeAdEventArgs& a) {
            const std::lock_guard lock(mutex);
            ads.push_back(a.nativeAd);
            ++count;
            changed.notify_all();
        });
        loader.onAdFailedToLoad.subscribe([this](const AdLoader&, const engine::nativeads::AdFailedToLoadEventArgs&) {
            const std::lock_guard lock(mutex);
            ++count;
            changed.notify_all();
        });
    }
    void waitFor(int n) {
        std::unique_lock lock(mutex);
        // The predicate is tested under the lock before sleeping, so outcomes that arrived before
        // this call are not missed.
        changed.wait(lock, [&] { return count >= n; });
    }
};

void configure(engine::Engine& engine, const nativetest::FakeNetwork& network) {
    engine::nativeads::ClientSettings settings;
    settings.networkUrl = network.auctionUrl();
    settings.openLinks = false;
    engine::nativeads::client(engine).configure(settings);
}

void BM_LoadTwentyAtOnce(benchmark::State& state) {
    nativetest::FakeNetwork network;
    network.answer({200, nativetest::bidReply(nativetest::nativeMarkup(network))});
    // Declared after the network and so destroyed before it: the server outlives the client that
    // talks to it.
    engine::Engine engine;
    configure(engine, network);
    auto loader = AdLoader::Builder(engine, "bench").forNativeAd().build();
    Outcomes outcomes;
    outcomes.listen(*loader);
    constexpr int kAds = 20;
    // Running total to match Outcomes::count: the third iteration waits for 60, not 20.
    int expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kAds; ++i) loader->loadAd({});
        expected += kAds;
        outcomes.waitFor(expected);
        // Dropping the round's ads is kept out of the timing, and stops them piling up from one
        // iteration to the next.
        state.PauseTiming();
        {
            const std::lock_guard lock(outcomes.mutex);
            outcomes.ads.clear();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAds);
}
// Real time, because the benchmark thread sleeps in waitFor and its own CPU time would leave that
// wait out.
BENCHMARK(BM_LoadTwentyAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// One ad listing seven main images and an icon, the images `range(0)` pixels square and the icon
// `range(1)` (PNGs of one colour, some KB each): only the first image and the icon are fetched and
// decoded, and a side past the client's limits is refused from the header. "held MiB" is what the
// ad's pixels hold of the client's budget.
void BM_LoadAdListingLargeImages(benchmark::State& state) {
    nativetest::FakeNetwork network;
    const auto image = network.url(fmt::format("/solid/{}.png", state.range(0)));
    nlohmann::json assets = nlohmann::json::array({
        nlohmann::json{{"id", 1}, {"title", {{"text", "Wide Open Roads"}}}},
        nlohmann::json{{"id", 3},
                       {"img", {{"type", 1}, {"url", network.url(fmt::format("/solid/{}.png", state.range(1)))}}}},
    });
    for (int i = 0; i < 7; ++i)
        assets.push_back(nlohmann::json{{"id", 10 + i}, {"img", {{"type", 3}, {"url", image}}}});
    network.answer({200, nativetest::bidReply(nlohmann::json{{"assets", assets}})});
    engine::Engine engine;
    configure(engine, network);
    auto& client = engine::nativeads::client(engine);
    auto loader = AdLoader::Builder(engine, "bench").forNativeAd().build();
    Outcomes outcomes;
    outcomes.listen(*loader);
    std::size_t held = 0;
    int expected = 0;
    for (auto _ : state) {
        loader->loadAd({});
        outcomes.waitFor(++expected);
        state.PauseTiming();
        held = client.decodedImageBytes();
        {
            const std::lock_guard lock(outcomes.mutex);
            outcomes.ads.clear();
        }
        state.ResumeTiming();
    }
    state.counters["held MiB"] = static_cast<double>(held) / (1024.0 * 1024.0);
    state.counters["images fetched"] =
        static_cast<double>(network.hits("image")) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadAdListingLargeImages)
    ->Args({2048, 512})
    ->Args({4096, 512})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One frame of a paused game (time scale 0: no physics steps, no impressions) with `n` ads whose
// image objects are in view, a wall half across them and a few other colliders: the frame's cost
// is the tracking's, 25 sight lines per ad.
void BM_TrackingFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    nativetest::FakeNetwork network;
    network.answer({200, nativetest::bidReply(nativetest::nativeMarkup(network))});
    engine::Engine engine;
    engine::PhysicsWorld world(engine);
    configure(engine, network);
    engine.createObject("Camera").addComponent<engine::Camera>();
    auto& wall = engine.createObject("Wall");
    // Spans x from -7 to -1 at depth 6, in front of the ads at depth 10, whose centres run from x
    // = -6 to 4.5.
    wall.transform().setPosition({-4, 0, 6});
    wall.addComponent<engine::BoxCollider>().setSize({6, 6, 0.2f});
    for (int i = 0; i < 4; ++i) {
        auto& post = engine.createObject("Post");
        post.transform().setPosition({-6.0f + 4.0f * static_cast<float>(i), -2, 8});
        post.addComponent<engine::BoxCollider>().setSize({0.3f, 2, 0.3f});
    }
    auto loader = AdLoader::Builder(engine, "bench").forNativeAd().build();
    Outcomes outcomes;
    outcomes.listen(*loader);
    for (int i = 0; i < n; ++i) loader->loadAd({});
    // The loop below indexes ads up to n - 1, so it must not start before all n outcomes are in,
    // and it relies on each of them having delivered an ad.
    outcomes.waitFor(n);
    for (int i = 0; i < n; ++i) {
        auto& quad = engine.createObject("Ad");
        // Rows of eight, using integer division for the row: i = 10 is column 2, row 1, at (-3,
        // -1, 10). With quads of 1.2 by 0.8, neighbours stay 0.3 apart sideways and 0.2 apart
        // vertically.
        quad.transform().setPosition({-6.0f + 1.5f * static_cast<float>(i % 8), -2.0f + static_cast<float>(i / 8), 10});
        quad.addComponent<engine::MeshFilter>().mesh = engine::primitives::quad(1.2f, 0.8f);
        quad.addComponent<engine::MeshRenderer>();
        quad.addComponent<engine::BoxCollider>().setSize({1.2f, 0.8f, 0.05f});
        outcomes.ads[static_cast<std::size_t>(i)]->registerImageGameObjects({&quad});
    }
    engine.setTimeScale(0);
    // One frame runs before the allocation count is read, so first-frame work stays out of
    // allocs/frame.
    engine.step(0.02f);
    const long long before = allocationCount();
    for (auto _ : state) engine.step(0.02f);
    state.counters["allocs/frame"] =
        static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TrackingFrame)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
