// What the ad kit costs a race frame: the time-challenge scene with its seven billboards each
// waiting on its bid, against the same scene with every billboard's ad request switched off
// before the first frame. Both run headless at 1/60 s a frame, the player at full throttle.
// The loopback ad service sends every billboard down the programmatic route and the bidder
// never answers, so the exchanges stay in flight while the frames are timed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adkit/display/vorsa_ad_request.hpp"
#include "adkit/services/ad_service.hpp"
#include "adkit/services/persistant_data.hpp"
#include "adkit/services/vorsa_ad_manager.hpp"
#include "engine/engine.hpp"
#include "engine/physics/physics_world.hpp"
#include "kit_test_support.hpp"
#include "race/rules/lap_time_manager.hpp"
#include "race/rules/race_state.hpp"
#include "race/vehicles/reverse.hpp"
#include "scenes/scenes.hpp"

namespace {

using VorsaSdkScript::Display::VorsaAdRequest;

constexpr float kFrame = 1.0f / 60;
constexpr double kWarmUpSeconds = 5;  // the countdown, the lookups and every bid posted
constexpr int kTimedFrames = 1800;
constexpr int kBillboards = 7;  // on the harbour oval

// The ad service and a bidder that holds every bid until the round that sent it is over.
class HoldingExchange {
public:
    HoldingExchange() {
        server_ = kit_test::startServer([this](devserver::Routes& routes) {
            routes.post(std::string(VorsaSdkScript::kAdUnitIdsPath), [](const auto&, auto& response) {
                response.status = 404;
                response.set_content(R"({"success":false,"message":"none","payload":["unit-0"],"code":404})",
                                     "application/json");
            });
            routes.get(std::string(VorsaSdkScript::kAgentInfoPath), [](const auto&, auto& response) {
                response.set_content(R"({"locationInfo":{"ip":"203.0.113.7"},"agent":"BenchAgent/1.0"})",
                                     "application/json");
            });
            routes.post("/bid", [this](const auto&, auto& response) {
                current()->hold();
                response.status = 204;
            });
        });
    }
    ~HoldingExchange() {
        releaseRound();
        server_->stop();
    }

    std::string url(const std::string& path) const { return server_->baseUrl() + path; }
    std::string baseUrl() const { return server_->baseUrl(); }

    // Bids of the current round held so far.
    int held() const { return current()->seen(); }
    // Lets the current round's bids go and starts holding a new round's.
    void releaseRound() {
        std::shared_ptr<kit_test::HeldReplies> done;
        {
            const std::lock_guard lock(mutex_);
            done = std::exchange(round_, std::make_shared<kit_test::HeldReplies>());
        }
        done->release();
    }

private:
    std::shared_ptr<kit_test::HeldReplies> current() const {
        const std::lock_guard lock(mutex_);
        return round_;
    }

    mutable std::mutex mutex_;
    std::shared_ptr<kit_test::HeldReplies> round_ = std::make_shared<kit_test::HeldReplies>();
    std::unique_ptr<devserver::DevServer> server_;
};

void resetClassWideState() {
    resetRaceState();
    LapTimeManager::resetClassState();
    Reverse::resetStatics();
    VorsaSdkScript::VorsaAdManager::resetClassState();
}

// One run of the scene; returns the mean wall time of a timed frame in seconds, or a negative
// value when the bids did not all go out.
double timedFrames(HoldingExchange& exchange, VorsaSdkScript::PersistantData& settings, bool kitOn) {
    resetClassWideState();
    double perFrame = 0;
    {
        engine::Engine game;
        game.extension<engine::PhysicsWorld>();
        game.application().assetsRoot = RACER_ASSETS_DIR;
        game.application().identifier = "com.example.racer";
        game.extension<scenes::SceneContext>().adkitSettings = &settings;
        game.extension<VorsaSdkScript::AdServiceAddress>().setBaseUrl(exchange.baseUrl());
        scenes::registerAll(game.scenes());
        game.loadSceneNow("timeChallenge");

        int slots = 0;
        game.forEachObject([&](engine::GameObject& object) {
            if (auto* request = object.getComponent<VorsaAdRequest>()) {
                ++slots;
                if (!kitOn) request->setEnabled(false);  // awoken, but never starts
            }
        });
        if (slots != kBillboards) return -1;

        game.input().setAxis(engine::InputSource::Script, "Vertical", 1);
        const double loaded = game.time().time;
        while (game.time().time - loaded < kWarmUpSeconds) game.step(kFrame);
        if (kitOn) {
            for (int wait = 0; wait < 200 && exchange.held() < kBillboards; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                game.step(kFrame);
            }
            if (exchange.held() != kBillboards) return -1;
        }

        const auto begin = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kTimedFrames; ++frame) game.step(kFrame);
        perFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / kTimedFrames;
        benchmark::DoNotOptimize(game.time().fixedTime);
    }
    exchange.releaseRound();  // the engine has dropped its transfers; free the server's workers
    resetClassWideState();
    return perFrame;
}

// Each iteration is one round: the scene with the kit off, then with it on.
void BM_RaceFrameKitOnOverOff(benchmark::State& state) {
    HoldingExchange exchange;
    VorsaSdkScript::PersistantData settings;
    settings.GameID = "game-1";
    settings.ClientId = "client-1";
    settings.ClientVerified = true;
    settings.ORTBEndPoint = exchange.url("/bid");

    double off = 0;
    double on = 0;
    for (auto _ : state) {
        const double offFrame = timedFrames(exchange, settings, false);
        const double onFrame = timedFrames(exchange, settings, true);
        if (offFrame < 0 || onFrame < 0) {
            state.SkipWithError("the scene's billboards did not all wait on their bids");
            break;
        }
        off += offFrame;
        on += onFrame;
        state.SetIterationTime((offFrame + onFrame) * kTimedFrames);
    }
    const double rounds = static_cast<double>(state.iterations());
    if (rounds == 0 || off == 0) return;
    state.counters["kit_off_frame_us"] = off / rounds * 1e6;
    state.counters["kit_on_frame_us"] = on / rounds * 1e6;
    state.counters["kit_on_over_off"] = on / off;
    std::printf("race frame: kit off %.1f us, kit on %.1f us, on/off %.3f\n", off / rounds * 1e6, on / rounds * 1e6,
                on / off);
}
BENCHMARK(BM_RaceFrameKitOnOverOff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
