#pragma once
// Drives the game's real scenes frame by frame: an engine with its physics world and a preference
// store in a file of the test's own, the scenes registered, and cars carried across the trigger
// volumes of the track so the contacts are real ones.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/collider.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/input_script.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/ui/text.hpp"
#include "race/rules/lap_time.hpp"
#include "race/rules/lap_time_manager.hpp"
#include "race/rules/race_state.hpp"
#include "race/vehicles/reverse.hpp"
#include "scenes/circuit.hpp"
#include "scenes/scenes.hpp"

namespace racetest {

constexpr float kFrame = 1.0f / 60;
constexpr double kStartTime = 3.5;  // the countdown gives the start

// The circuit a race scene stands on; none for the menus.
inline const char* circuitOf(const std::string& scene) {
    if (scene == "bestTimeAttackNew") return "circuits/grand_loop.json";
    if (scene == "bestTimeAttack") return "circuits/riverside_park.json";
    if (scene == "timeChallenge") return "circuits/harbour_oval.json";
    return nullptr;
}

// Records the tags of the colliders that touch its object.
class TagLog : public engine::BehaviourOf<TagLog> {
public:
    std::vector<std::string> tags;
    void onTriggerEnter(engine::Collider& other) override { tags.push_back(other.gameObject().tag()); }
};

class RaceSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetClassWideState();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        prefsFile =
            std::filesystem::temp_directory_path() / ("racer_" + std::to_string(::getpid()) + "_" + name + ".json");
        std::filesystem::remove(prefsFile);
        startEngine();
    }

    void TearDown() override {
        stopEngine();
        resetClassWideState();
        std::filesystem::remove(prefsFile);
        // The best laps' ghosts the races kept beside the store.
        std::error_code error;
        const std::string ghosts = prefsFile.stem().string() + "-ghost-";
        for (const auto& entry : std::filesystem::directory_iterator(prefsFile.parent_path(), error))
            if (entry.path().filename().string().starts_with(ghosts)) std::filesystem::remove(entry.path(), error);
    }

    // The race state, and the reverse button that the player's car follows: an engine that
    // ends frees its objects without their hooks, so the button would outlive it.
    static void resetClassWideState() {
        resetRaceState();
        LapTimeManager::resetClassState();
        Reverse::resetStatics();
    }

    // A new engine on the same preference file, as a new run of the program would have.
    void startEngine() {
        stopEngine();
        game = std::make_unique<engine::Engine>();
        game->extension<engine::PhysicsWorld>();
        game->setPrefs(std::make_unique<engine::Prefs>(prefsFile, &game->log()));
        game->application().assetsRoot = RACER_ASSETS_DIR;
        scenes::registerAll(game->scenes());
        logLines.clear();
        logSubscription = game->log().subscribe(
            [this](const std::string& message, const std::string&, engine::LogType) { logLines.push_back(message); });
    }

    // A new run of the program on an empty store.
    void freshStore() {
        stopEngine();
        std::filesystem::remove(prefsFile);
        startEngine();
    }
    void stopEngine() {
        logSubscription.reset();
        game.reset();
        Reverse::resetStatics();
    }

    engine::Engine& e() { return *game; }

    void load(const std::string& scene) {
        e().loadSceneNow(scene);
        if (const char* circuit = circuitOf(scene))
            track = scenes::sampleCircuit(scenes::loadCircuit(scenes::assetPath(e(), circuit)));
        sceneStart = e().time().time;
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) e().step(kFrame);
    }
    // Frames until `seconds` of game time have passed since the scene was loaded.
    void runUntil(double seconds) {
        while (e().time().time - sceneStart + 1e-9 < seconds) e().step(kFrame);
    }
    // Through the countdown and one frame of the running race.
    void startRace() {
        runUntil(kStartTime);
        e().step(kFrame);
    }

    engine::GameObject& object(const std::string& path) {
        engine::GameObject* o = e().find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // A press on a user-interface object; a button reacts only while it is shown.
    void click(const std::string& path) { engine::clickObject(e(), object(path)); }
    bool visible(const std::string& path) { return object(path).activeInHierarchy(); }
    std::string text(const std::string& path) { return object(path).getComponent<engine::ui::Text>()->text(); }
    // A lap row's three labels as they read: minutes, seconds and fraction, one space apart.
    std::string lapText(const std::string& row) {
        return text(row + "/Minutes") + " " + text(row + "/Seconds") + " " + text(row + "/Millis");
    }
    static std::string resultForm(int minutes, int seconds, float tenths) {
        return laptime::minutesText(minutes) + " " + laptime::secondsText(seconds) + " " +
               laptime::tenthsResultText(tenths);
    }

    // Carries `car` in a straight line from `from` to `to`, half a metre a frame, still and facing
    // along the way. `beforeFrame` runs before each of those frames.
    void carry(engine::GameObject& car, engine::Vector3 from, engine::Vector3 to,
               const std::function<void()>& beforeFrame = {}) {
        constexpr float kStride = 0.5f;
        const engine::Vector3 way = to - from;
        const int strides = static_cast<int>(way.magnitude() / kStride);
        const engine::Quaternion facing = engine::Quaternion::lookRotation(way);
        auto* body = car.getComponent<engine::Rigidbody>();
        for (int i = 0; i <= strides; ++i) {
            car.transform().setPosition(from + way * (static_cast<float>(i) / static_cast<float>(strides)));
            car.transform().setRotation(facing);
            if (body) {
                body->setVelocity({});
                body->setAngularVelocity({});
            }
            if (beforeFrame) beforeFrame();
            e().step(kFrame);
        }
    }
    // Carries `car` along the road through the point `index` of the track, from ten metres before
    // it to ten metres after it.
    void carryAcross(engine::GameObject& car, size_t index, const std::function<void()>& beforeFrame = {}) {
        constexpr float kReach = 10;
        const engine::Vector3 centre = track.centre[index] + engine::Vector3{0, 0.6f, 0};
        carry(car, centre - track.forward[index] * kReach, centre + track.forward[index] * kReach, beforeFrame);
    }
    size_t halfWay() const { return track.atFraction(0.5f); }

    int timesLogged(const std::string& line) const {
        int n = 0;
        for (const auto& l : logLines) n += l == line;
        return n;
    }
    bool logged(const std::string& line) const { return timesLogged(line) > 0; }

    std::filesystem::path prefsFile;
    std::unique_ptr<engine::Engine> game;
    engine::Log::Subscription logSubscription;
    std::vector<std::string> logLines;
    scenes::CircuitTrack track;
    double sceneStart = 0;
};

}  // namespace racetest
