// The ghost of the Time Challenge in its real scene: only a best lap (as the finish line decides)
// is kept; the next race on the circuit drives a translucent car without colliders through the
// kept lap's poses by the race clock; a fresh store, the switch off or a damaged file shows none.

#include <algorithm>

#include "engine/core/collider.hpp"
#include "engine/core/file_io.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "race/replay/ghost.hpp"
#include "race/rules/lap_complete.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

using racetest::kFrame;

constexpr const char* kCircuit = "Harbour Oval";

class Ghost : public racetest::RaceSceneTest {
protected:
    engine::GameObject& player() { return object("PlayerCar"); }
    std::filesystem::path ghostFile() { return replay::ghostFile(e().prefs(), kCircuit); }
    std::string fileBytes(const std::filesystem::path& file) { return engine::readRegularFile(file).contents; }

    // One lap: the half-way line, then the finish line once `lapSeconds` of lap clock have run.
    // Calls `everyFrame` after each frame of the lap.
    void driveLap(float lapSeconds, const std::function<void()>& everyFrame = {}) {
        carryAcross(player(), halfWay(), everyFrame);
        while (LapTimeManager::rawTime < lapSeconds) {
            e().step(kFrame);
            if (everyFrame) everyFrame();
        }
        const int lap = LapComplete::lapdone_Human;
        carryAcross(player(), 0, [&] {
            if (LapComplete::lapdone_Human == lap && everyFrame) everyFrame();
        });
    }
    // A race whose second lap is its best: lap 1 with nothing stored, then a faster one.
    void raceToABestLap() {
        load("timeChallenge");
        startRace();
        driveLap(30);
        driveLap(25);
    }
};

TEST_F(Ghost, OnlyTheLapTheFinishLineTakesAsBestIsKept) {
    load("timeChallenge");
    startRace();
    driveLap(30);  // nothing stored before it: no best lap
    EXPECT_FALSE(std::filesystem::exists(ghostFile()));
    EXPECT_TRUE(replay::storedGhost(e().prefs(), kCircuit).empty());
    driveLap(25);  // faster than the lap before it: the best lap
    ASSERT_EQ(replay::storedGhost(e().prefs(), kCircuit), ghostFile());
    const replay::Replay best = replay::loadFor(ghostFile(), kCircuit, "timeChallenge");
    const std::string kept = fileBytes(ghostFile());
    ASSERT_FALSE(best.lap.empty());
    EXPECT_FLOAT_EQ(best.lap.back().time, e().prefs().getFloat("RawTime"));  // up to the crossing
    EXPECT_NEAR(best.lap.back().time, 25.3, 0.3);
    EXPECT_NEAR(static_cast<double>(best.lap.size()), best.lap.back().time / replay::kPoseInterval, 3);
    for (size_t i = 1; i < best.lap.size(); ++i) EXPECT_LT(best.lap[i - 1].time, best.lap[i].time);
    driveLap(28);  // slower: not the best lap, so the ghost stays the 25-second one
    EXPECT_EQ(fileBytes(ghostFile()), kept);
}

TEST_F(Ghost, TheNextRaceDrivesTheGhostThroughTheKeptPosesToTheMillimetre) {
    raceToABestLap();
    const replay::Replay best = replay::loadFor(ghostFile(), kCircuit, "timeChallenge");
    startEngine();
    load("timeChallenge");
    engine::GameObject& ghost = object("GhostCar");
    EXPECT_EQ(ghost.getComponent<engine::Collider>(), nullptr);
    EXPECT_EQ(ghost.getComponent<engine::Rigidbody>(), nullptr);
    int drawn = 0;
    for (engine::Transform* part : ghost.transform().children())
        if (auto* r = part->gameObject().getComponent<engine::MeshRenderer>()) {
            EXPECT_TRUE(r->material().transparent);
            EXPECT_LT(r->material().color.a, 0.5f);
            ++drawn;
        }
    EXPECT_GE(drawn, 5) << "the body and four wheels";
    startRace();
    // The race clock runs as it did in the kept lap, frame for frame: at every kept time the ghost
    // stands where the car stood, and between two it stays on the line between them.
    size_t met = 0, kept = 0;
    float farthest = 0;  // from where the lap began
    while (LapTimeManager::rawTime < best.lap.back().time) {
        e().step(kFrame);
        const float t = LapTimeManager::rawTime;
        const engine::Vector3 at = ghost.transform().position();
        const replay::Pose expected = replay::poseAt(best.lap, t);
        EXPECT_LT(engine::Vector3::distance(at, expected.position), 0.001f) << t;
        while (met < best.lap.size() && best.lap[met].time < t) ++met;
        if (met < best.lap.size() && best.lap[met].time == t) {
            EXPECT_LT(engine::Vector3::distance(at, best.lap[met].position), 0.001f) << t;
            ++kept;
            farthest = std::max(farthest, engine::Vector3::distance(at, best.lap.front().position));
        }
    }
    EXPECT_GT(kept, best.lap.size() * 9 / 10) << "the clock met the kept times";
    EXPECT_GT(farthest, 50) << "the ghost went round the circuit";
    EXPECT_LT(engine::Vector3::distance(ghost.transform().position(), best.lap.back().position), 0.001f);
}

TEST_F(Ghost, AFreshStoreTheSwitchOffOrADamagedFileShowsNoGhostAndKeepsTheStoredLap) {
    freshStore();
    load("timeChallenge");
    EXPECT_EQ(e().find("GhostCar"), nullptr) << "a fresh store";
    raceToABestLap();
    // A file of the same name left by another store is not this store's ghost.
    startEngine();
    replay::setGhostShown(e().prefs(), false);
    load("timeChallenge");
    EXPECT_EQ(e().find("GhostCar"), nullptr) << "switched off";
    replay::setGhostShown(e().prefs(), true);
    load("timeChallenge");
    EXPECT_NE(e().find("GhostCar"), nullptr) << "switched on again";

    const std::string good = fileBytes(ghostFile());
    const float storedLap = e().prefs().getFloat("RawTime");
    for (const std::string& damaged : {good.substr(0, good.size() / 2), std::string("not a replay")}) {
        ASSERT_EQ(engine::writeFileAtomically(ghostFile(), damaged), "");
        startEngine();
        load("timeChallenge");
        EXPECT_EQ(e().find("GhostCar"), nullptr);
        bool warned = false;
        for (const std::string& line : logLines) warned |= line.starts_with("no ghost car: " + ghostFile().string());
        EXPECT_TRUE(warned);
        EXPECT_EQ(fileBytes(ghostFile()), damaged) << "the file is left as it was";
        EXPECT_FLOAT_EQ(e().prefs().getFloat("RawTime"), storedLap);
    }
    std::filesystem::remove(ghostFile());
}

}  // namespace
