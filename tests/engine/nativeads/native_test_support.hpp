/*
 * Drives the native-ads client from loading to tracking so that tests can check what it did. A
 * test makes a loader whose handlers write into the recorder, queues the server's reply, starts
 * the load and polls until the client has no load in flight. After that the recorder holds either
 * an ad or a failure. Handlers may run on other threads, so the recorder's lists are guarded by
 * its mutex, and a test takes that lock when it reads them while a load may still report. Game
 * time moves only when a test steps the engine, in fixed frames.
 */
#pragma once
// A real engine with the native-ads client aimed at a FakeNetwork, and a recorder of its events.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/nativeads/native_ads.hpp"
#include "fake_network.hpp"

namespace nativetest {

using engine::nativeads::AdLoader;
using engine::nativeads::NativeAd;

// What a loader's handlers heard, from any thread.
struct Recorder {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<NativeAd>> ads;
    std::vector<std::string> failures;
    std::vector<std::thread::id> threads;
    std::vector<std::string> events;  // clicked, impression, opening, paid

    // The handlers keep a pointer to this recorder, so it must stay in place for as long as the
    // loader can raise events.
    void listen(AdLoader& loader) {
        loader.onNativeAdLoaded.subscribe([this](const AdLoader&, const engine::nativeads::NativeAdEventArgs& a) {
            const std::lock_guard lock(mutex);
            // This is a shared reference: an ad is let go only once this list is cleared too, not
            // just the test's own pointer.
            ads.push_back(a.nativeAd);
            threads.push_back(std::this_thread::get_id());
        });
        loader.onAdFailedToLoad.subscribe([this](const AdLoader&, const engine::nativeads::AdFailedToLoadEventArgs& a) {
            const std::lock_guard lock(mutex);
            failures.push_back(a.toString());
            threads.push_back(std::this_thread::get_id());
        });
        auto note = [this](const char* what) {
            return [this, what](const AdLoader&, const engine::nativeads::EventArgs&) { add(what); };
        };
        loader.onAdClicked.subscribe(note("clicked"));
        loader.onAdImpression.subscribe(note("impression"));
        loader.onAdOpening.subscribe(note("opening"));
    }
    void add(std::string e) {
        const std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    }
    std::size_t outcomes() const {
        const std::lock_guard lock(mutex);
        return ads.size() + failures.size();
    }
};

// Waits (a few seconds at most) until `done` holds; returns whether it did.
template <class F>
bool eventually(F&& done) {
    // 5000 sleeps of 2 ms give a slow machine ten seconds or so, while a condition that already
    // holds returns at once.
    for (int i = 0; i < 5000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds{2});
    }
    return done();
}

class NativeAdsTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.02f;

    FakeNetwork network;  // first, so it outlives the engine's last trackers
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    Recorder recorder;

    void SetUp() override {
        engine::Application& app = engine->application();
        app.productName = "Test Racer";
        app.identifier = "com.example.testracer";
        app.version = "1.2.3";
        engine::nativeads::ClientSettings settings;
        settings.networkUrl = network.auctionUrl();
        // With opening off, a tapped link is only written to the log, where the tracking tests
        // look for it.
        settings.openLinks = false;
        settings.workerThreads = 2;
        client().configure(settings);
    }

    engine::nativeads::Client& client() { return engine::nativeads::client(*engine); }

    std::unique_ptr<AdLoader> makeLoader(const std::string& unit = "unit-1") {
        auto loader = AdLoader::Builder(*engine, unit).forNativeAd().build();
        recorder.listen(*loader);
        return loader;
    }

    // Loads one ad with `reply` and waits until the load is reported.
    void loadWith(AdLoader& loader, Reply reply) {
        // The reply must be set before the load starts, since a worker may send the request at
        // once.
        network.answer(std::move(reply));
        loader.loadAd({});
        ASSERT_TRUE(eventually([&] { return client().loadsInFlight() == 0; }));
    }

    std::shared_ptr<NativeAd> loadAd(AdLoader& loader) {
        loadWith(loader, {200, bidReply(nativeMarkup(network))});
        const std::lock_guard lock(recorder.mutex);
        EXPECT_EQ(recorder.failures, std::vector<std::string>{});
        return recorder.ads.empty() ? nullptr : recorder.ads.back();
    }

    void run(float seconds) {
        // Adding a half rounds to the nearest frame: 0.6 / 0.02 may come out just under 30 in
        // floats, and plain truncation would then run 29 frames.
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) engine->step(kFrame);
    }
};

}  // namespace nativetest
