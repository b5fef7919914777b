// A three-lap Time Challenge headless at 60 frames a second, as `racer --headless` runs it: driven
// live by a keyboard player (steering and throttle of -1, 0 or 1, set before each frame, as the
// demo drives), and played back from its replay. Reports the replay's size in bytes and its count
// of input changes; playback costs what the live race costs, less the driver's own work.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/engine.hpp"
#include "engine/physics/physics_world.hpp"
#include "race/replay/replay_player.hpp"
#include "race/replay/replay_recorder.hpp"
#include "race/rules/lap_complete.hpp"
#include "race/rules/lap_time_manager.hpp"
#include "race/rules/race_state.hpp"
#include "racetest/keyboard_driver.hpp"
#include "scenes/scenes.hpp"

namespace {

constexpr int kFps = 60;
constexpr int kMostFrames = 400 * kFps;

struct Race {
    engine::Engine engine;
    scenes::CircuitTrack track;

    Race() {
        resetRaceState();
        LapTimeManager::resetClassState();
        engine.extension<engine::PhysicsWorld>();
        engine.setPrefs(std::make_unique<engine::Prefs>(&engine.log()));
        engine.application().assetsRoot = RACER_ASSETS_DIR;
        scenes::registerAll(engine.scenes());
        track = scenes::sampleCircuit(scenes::loadCircuit(scenes::assetPath(engine, "circuits/harbour_oval.json")));
    }
    bool over() const { return LapComplete::lapdone_Human >= 4 || engine.time().frameCount >= kMostFrames; }
};

// The race driven live, and recorded when `record` is set.
replay::Replay driveLive(bool record) {
    Race race;
    race.engine.loadSceneNow("timeChallenge");
    std::unique_ptr<replay::Recorder> recorder;
    if (record) recorder = std::make_unique<replay::Recorder>(race.engine, replay::Replay{.fps = kFps});
    racetest::KeyboardDriver driver{.track = &race.track};
    const engine::GameObject& car = *race.engine.find("PlayerCar");
    while (!race.over()) {
        driver.drive(race.engine, car);
        race.engine.step(1.0f / kFps);
    }
    return recorder ? recorder->replay() : replay::Replay{};
}

void BM_LiveRace(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(driveLive(false).frames);
}
BENCHMARK(BM_LiveRace)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Playback(benchmark::State& state) {
    const replay::Replay recorded = driveLive(true);
    for (auto _ : state) {
        Race race;
        replay::Player* player;
        {
            engine::Engine::BuildScope scope(race.engine);
            player = &race.engine.createObject("ReplayPlayer").addComponent<replay::Player>();
            player->replay = &recorded;
        }
        race.engine.loadSceneNow("timeChallenge");
        while (!player->finished()) {
            player->beforeFrame();
            race.engine.step(1.0f / kFps);
        }
        benchmark::DoNotOptimize(LapComplete::lapdone_Human);
    }
    state.counters["frames"] = static_cast<double>(recorded.frames);
    state.counters["input_changes"] = static_cast<double>(recorded.events.size());
    state.counters["replay_bytes"] = static_cast<double>(replay::encode(recorded).size());
}
BENCHMARK(BM_Playback)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
