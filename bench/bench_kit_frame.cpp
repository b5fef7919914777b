// What the ad kit costs a race frame, headless at 1/60 s a frame with the player at full throttle,
// in the time-challenge scene against the same scene with every ad component switched off before
// the first frame:
// - programmatic: the loopback ad service sends every billboard down the programmatic route and
//   the bidder never answers, so the seven exchanges stay in flight while the frames are timed;
// - native: every billboard and both fixed placements show a native ad of the local ad network,
//   whose objects the native-ads client tracks every frame;
// - nested markup: the bidder answers every bid, as the timed frames start, with markup of nested
//   divs: 1 MB of them (over the reply's limit, dropped as it arrives), or as many as the
//   markup's limits let through (parsed on the HTTP worker while the race goes on). The slowest
//   frame is the figure to watch.

#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adkit/display/native_placements.hpp"
#include "adkit/display/vorsa_ad_request.hpp"
#include "adkit/services/ad_service.hpp"
#include "adkit/services/persistant_data.hpp"
#include "adkit/services/vorsa_ad_manager.hpp"
#include "engine/core/engine.hpp"
#include "engine/http/engine_client.hpp"
#include "engine/nativeads/native_ads.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/text_mesh.hpp"
#include "kit_test_support.hpp"
#include "race/rules/lap_time_manager.hpp"
#include "race/rules/race_state.hpp"
#include "race/vehicles/reverse.hpp"
#include "scenes/scenes.hpp"
#include "tools/devserver/native_network.hpp"

namespace {

using VorsaSdkScript::Display::Pimp;
using VorsaSdkScript::Display::Pmp;
using VorsaSdkScript::Display::VorsaAdRequest;

constexpr float kFrame = 1.0f / 60;
constexpr double kWarmUpSeconds = 5;  // the countdown, the lookups and every bid posted
constexpr int kTimedFrames = 1800;
constexpr int kBillboards = 7;  // on the harbour oval
constexpr int kPlacements = 2;  // a Pimp and a Pmp

// The ad service and a bidder that holds every bid until the round that sent it is over, then
// answers it with the bid reply set (204 while none is).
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
                const std::lock_guard lock(mutex_);
                if (bidReply_.empty()) {
                    response.status = 204;
                } else {
                    response.set_content(bidReply_, "application/json");
                }
            });
        });
    }
    ~HoldingExchange() {
        releaseRound();
        server_->stop();
    }

    std::string url(const std::string& path) const { return server_->baseUrl() + path; }
    void setBidReply(std::string reply) {
        const std::lock_guard lock(mutex_);
        bidReply_ = std::move(reply);
    }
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
    std::string bidReply_;
    std::shared_ptr<kit_test::HeldReplies> round_ = std::make_shared<kit_test::HeldReplies>();
    std::unique_ptr<devserver::DevServer> server_;
};

void resetClassWideState() {
    resetRaceState();
    LapTimeManager::resetClassState();
    Reverse::resetStatics();
    VorsaSdkScript::VorsaAdManager::resetClassState();
}

// The ad service and the native ad network on one loopback server: every billboard gets the
// native ad unit "bench-native", and the placements' units are served too.
class NativeExchange {
public:
    NativeExchange() {
        server_ = std::make_unique<devserver::DevServer>();
        server_->mount(std::make_unique<kit_test::ScriptedRoutes>([](devserver::Routes& routes) {
            routes.post(std::string(VorsaSdkScript::kAdUnitIdsPath), [](const auto&, auto& response) {
                response.set_content(R"({"success":true,"message":"ok","payload":["bench-native"],"code":200})",
                                     "application/json");
            });
        }));
        std::string units;
        for (const char* unit : {"bench-native", "demo-native-screen", "demo-native-pitwall"})
            units += fmt::format(
                R"({}"{}": {{"headline": "Bench Ad", "price": 1.0, "link": "https://example.com/bench",
                   "images": [{{"width": 300, "height": 250, "background": "#336699", "label": "Bench"}}],
                   "icon": {{"size": 32, "background": "#993366", "label": "B"}}}})",
                units.empty() ? "" : ",", unit);
        server_->mount(std::make_unique<devserver::NativeNetwork>(devserver::NativeNetworkConfig::fromJson(
            devserver::ordered_json::parse(R"({"adUnits": {)" + units + "}}"))));
        server_->start(0);
    }
    ~NativeExchange() { server_->stop(); }
    std::string baseUrl() const { return server_->baseUrl(); }

private:
    std::unique_ptr<devserver::DevServer> server_;
};

struct RaceRun {
    std::string adServiceUrl;
    std::string nativeAdsUrl;
    bool adsOn = false;
    // Before the timed frames, with real time to let the network answer: true once the ads are
    // where the run wants them.
    std::function<bool(engine::Engine&)> ready;
    // With the ads on: called as the timed frames start, and true once what they time is over
    // (the frames go on to at least kTimedFrames, and at most ten times that).
    std::function<void()> startTimed = [] {};
    std::function<bool(engine::Engine&)> timedOver = [](engine::Engine&) { return true; };
};

// Wall times of the timed frames, in seconds; a negative mean when the ads did not get ready.
struct FrameTimes {
    double mean = -1;
    double slowest = 0;
};

// One run of the scene.
FrameTimes timedFrames(VorsaSdkScript::PersistantData& settings, const RaceRun& run) {
    resetClassWideState();
    FrameTimes times;
    {
        engine::Engine game;
        game.extension<engine::PhysicsWorld>();
        game.application().assetsRoot = RACER_ASSETS_DIR;
        game.application().identifier = "com.example.racer";
        game.extension<scenes::SceneContext>().adkitSettings = &settings;
        game.extension<VorsaSdkScript::AdServiceAddress>().setBaseUrl(run.adServiceUrl);
        engine::nativeads::ClientSettings client;
        client.networkUrl = run.nativeAdsUrl;
        client.openLinks = false;
        engine::nativeads::client(game).configure(client);
        scenes::registerAll(game.scenes());
        game.loadSceneNow("timeChallenge");

        int slots = 0, placements = 0;
        game.forEachObject([&](engine::GameObject& object) {
            // Awoken, but never started.
            if (auto* request = object.getComponent<VorsaAdRequest>()) {
                ++slots;
                request->setEnabled(run.adsOn);
            }
            if (auto* pimp = object.getComponent<Pimp>()) {
                ++placements;
                pimp->setEnabled(run.adsOn);
            }
            if (auto* pmp = object.getComponent<Pmp>()) {
                ++placements;
                pmp->setEnabled(run.adsOn);
            }
        });
        if (slots != kBillboards || placements != kPlacements) return times;

        game.input().setAxis(engine::InputSource::Script, "Vertical", 1);
        const double loaded = game.time().time;
        while (game.time().time - loaded < kWarmUpSeconds) game.step(kFrame);
        if (run.adsOn) {
            for (int wait = 0; wait < 4000 && !run.ready(game); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                game.step(kFrame);
            }
            if (!run.ready(game)) return times;
            run.startTimed();
        }

        const auto begin = std::chrono::steady_clock::now();
        int frames = 0;
        for (; frames < kTimedFrames || (run.adsOn && !run.timedOver(game) && frames < 10 * kTimedFrames); ++frames) {
            const auto frameBegin = std::chrono::steady_clock::now();
            game.step(kFrame);
            times.slowest = std::max(
                times.slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - frameBegin).count());
        }
        times.mean = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / frames;
        benchmark::DoNotOptimize(game.time().fixedTime);
    }
    resetClassWideState();
    return times;
}

// Each iteration is one round: the scene with the ads off, then with them on; the counters give
// both frame times and their ratio.
void timeRounds(benchmark::State& state, VorsaSdkScript::PersistantData& settings, RaceRun run,
                const std::function<void()>& afterRound, const char* what) {
    double off = 0;
    double on = 0;
    double slowestOn = 0;
    for (auto _ : state) {
        run.adsOn = false;
        const FrameTimes offFrames = timedFrames(settings, run);
        run.adsOn = true;
        const FrameTimes onFrames = timedFrames(settings, run);
        afterRound();
        if (offFrames.mean < 0 || onFrames.mean < 0) {
            state.SkipWithError("the scene's ads did not get ready");
            break;
        }
        off += offFrames.mean;
        on += onFrames.mean;
        slowestOn = std::max(slowestOn, onFrames.slowest);
        state.SetIterationTime((offFrames.mean + onFrames.mean) * kTimedFrames);
    }
    const double rounds = static_cast<double>(state.iterations());
    if (rounds == 0 || off == 0) return;
    state.counters["ads_off_frame_us"] = off / rounds * 1e6;
    state.counters["ads_on_frame_us"] = on / rounds * 1e6;
    state.counters["ads_on_over_off"] = on / off;
    state.counters["ads_on_slowest_frame_ms"] = slowestOn * 1e3;
    std::printf("race frame, %s: ads off %.1f us, ads on %.1f us, on/off %.3f, slowest with ads %.2f ms\n", what,
                off / rounds * 1e6, on / rounds * 1e6, on / off, slowestOn * 1e3);
}

// The settings asset of a verified publisher.
VorsaSdkScript::PersistantData verifiedSettings() {
    VorsaSdkScript::PersistantData settings;
    settings.GameID = "game-1";
    settings.ClientId = "client-1";
    settings.ClientVerified = true;
    return settings;
}

// A race whose billboards all go down the programmatic route to `exchange`'s bidder (no native
// network answers): ready once every billboard's bid request is held there.
RaceRun programmaticRun(const HoldingExchange& exchange) {
    RaceRun run;
    run.adServiceUrl = exchange.baseUrl();
    run.nativeAdsUrl = kit_test::unreachableBaseUrl() + "/native/openrtb2/auction";
    run.ready = [&exchange](engine::Engine&) { return exchange.held() >= kBillboards; };
    return run;
}

void BM_RaceFrameProgrammaticOverNone(benchmark::State& state) {
    HoldingExchange exchange;
    VorsaSdkScript::PersistantData settings = verifiedSettings();
    settings.ORTBEndPoint = exchange.url("/bid");
    const RaceRun run = programmaticRun(exchange);
    // The engine has dropped its transfers; free the server's workers.
    timeRounds(
        state, settings, run, [&] { exchange.releaseRound(); }, "programmatic");
}
BENCHMARK(BM_RaceFrameProgrammaticOverNone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// A bid reply whose markup is `depth` nested divs around the two images.
std::string nestedMarkupReply(const HoldingExchange& exchange, std::size_t depth) {
    std::string markup;
    markup.reserve(depth * 5 + 128);
    for (std::size_t level = 0; level < depth; ++level) markup += "<div>";
    markup += fmt::format(R"(<img src="{}"><img src="{}">)", exchange.url("/creative.png"), exchange.url("/pixel"));
    nlohmann::ordered_json bid = {
        {"id", "b1"}, {"impid", "slot-1"}, {"price", 1.0}, {"adm", markup}, {"nurl", exchange.url("/win")}};
    return nlohmann::ordered_json{{"id", "r1"}, {"seatbid", {{{"seat", "s1"}, {"bid", {bid}}}}}}.dump();
}

// Argument: the markup's nesting depth.
void BM_RaceFrameNestedMarkupBids(benchmark::State& state) {
    const auto depth = static_cast<std::size_t>(state.range(0));
    HoldingExchange exchange;
    exchange.setBidReply(nestedMarkupReply(exchange, depth));
    VorsaSdkScript::PersistantData settings = verifiedSettings();
    settings.ORTBEndPoint = exchange.url("/bid");
    RaceRun run = programmaticRun(exchange);
    run.startTimed = [&] { exchange.releaseRound(); };
    // Over once every reply has been dropped or read: nothing in flight, and each read markup has
    // gone on to its win notice, which the bidder does not serve.
    const bool readable = depth < VorsaSdkScript::Display::kMaxMarkupTags;
    run.timedOver = [readable](engine::Engine& game) {
        if (engine::http::frameClient(game).inFlight() != 0) return false;
        int answered = 0;
        game.forEachObject([&](engine::GameObject& object) {
            if (auto* request = object.getComponent<VorsaAdRequest>()) answered += !request->response.seatbid.empty();
        });
        return !readable || answered == kBillboards;
    };
    timeRounds(
        state, settings, run, [&] { exchange.releaseRound(); },
        readable ? "nested markup at its limits" : "1 MB of nested markup");
}
BENCHMARK(BM_RaceFrameNestedMarkupBids)
    ->Arg(VorsaSdkScript::Display::kMaxMarkupTags - 3)
    ->Arg(200'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// Ready when every billboard holds its ad and both placements show theirs.
bool nativeAdsShown(engine::Engine& game) {
    int shown = 0;
    game.forEachObject([&](engine::GameObject& object) {
        if (auto* request = object.getComponent<VorsaAdRequest>()) shown += request->holdsNativeAd();
        if (object.getComponent<Pimp>() || object.getComponent<Pmp>()) {
            auto* placement = object.getComponent<Pimp>();
            engine::GameObject* caption = placement ? placement->text : object.getComponent<Pmp>()->text;
            auto* text = caption ? caption->getComponent<engine::TextMesh>() : nullptr;
            shown += text && !text->text.empty();
        }
    });
    return shown == kBillboards + kPlacements;
}

void BM_RaceFrameNativeOverNone(benchmark::State& state) {
    NativeExchange exchange;
    VorsaSdkScript::PersistantData settings = verifiedSettings();
    RaceRun run;
    run.adServiceUrl = exchange.baseUrl();
    run.nativeAdsUrl = exchange.baseUrl() + "/native/openrtb2/auction";
    run.ready = nativeAdsShown;
    timeRounds(
        state, settings, run, [] {}, "native");
}
BENCHMARK(BM_RaceFrameNativeOverNone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
