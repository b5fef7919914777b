/*
 * Plays the game unattended. Each update looks at the active scene and then enters a name, chooses
 * the next mode or drives the race, through simulated clicks and the scripted input axes.
 * onSceneStart resets the per-scene state before any of these steps use it. During a race, steer
 * follows the circuit's nodes until the results panel appears; then the laps and results are
 * printed and the return buttons pressed.
 */
#include "autopilot.hpp"

#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "engine/core/input_script.hpp"
#include "engine/core/node_list.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/ui/text.hpp"
#include "race/rules/race_modes.hpp"

namespace {

constexpr float kLookAhead = 14;  // metres to the point the driver aims at
constexpr float kPreview = 45;    // metres of road read ahead for the speed choice
// The angle to the aim point at which steering reaches full lock; smaller angles steer in
// proportion.
constexpr float kFullSteerDegrees = 25;
constexpr float kFastSpeed = 27;  // metres per second on straights
constexpr float kCornerSpeed = 12;

const char* modeTitle(const std::string& scene) {
    const race_modes::RaceMode* mode = race_modes::find(scene);
    return mode ? mode->title : "race";
}

bool isRace(const std::string& scene) { return race_modes::find(scene) != nullptr; }

}  // namespace

// Does nothing when the object is missing or hidden, so callers can press a button on every update
// until it appears.
void Autopilot::press(const std::string& path) {
    engine::GameObject* target = engine().find(path);
    if (target && target->activeInHierarchy()) engine::clickObject(engine(), *target);
}

// Joins the labels with spaces, so "01", "23" and "456" give "01 23 456". A row with a missing
// label gives "-".
std::string Autopilot::lapText(const std::string& rowPath) const {
    // The three labels as they read, minutes, seconds and fraction apart.
    std::string text;
    for (const char* part : {"/Minutes", "/Seconds", "/Millis"}) {
        engine::GameObject* label = engine().find(rowPath + part);
        if (!label) return "-";
        if (!text.empty()) text += ' ';
        text += label->getComponent<engine::ui::Text>()->text();
    }
    return text;
}

void Autopilot::update() {
    // Compares load counts and not names, so reloading the same scene also resets the state.
    if (engine().sceneLoadCount() != sceneLoad_) onSceneStart();
    if (scene_ == engine().scenes().name(0)) enterName();
    else if (scene_ == "ModeSelection") chooseMode();
    else if (isRace(scene_)) driveRace();
}

void Autopilot::onSceneStart() {
    scene_ = engine().activeSceneName();
    sceneLoad_ = engine().sceneLoadCount();
    sceneStart_ = engine().time().unscaledTime;
    // Negative means that the results panel has not been seen yet in this scene.
    resultsSeen_ = -1;
    leaving_ = false;
    lastLapCounter_.clear();
    nodes_.clear();
    nodeIndex_ = 0;
    // Clears the axes, so that steering or throttle from the last race does not carry over into
    // this scene.
    engine().input().setAxis(engine::InputSource::Script, "Horizontal", 0);
    engine().input().setAxis(engine::InputSource::Script, "Vertical", 0);
    if (!isRace(scene_)) return;
    // Without this path nodes_ stays empty and steer returns at once; the race then runs until the
    // time limit.
    if (engine::GameObject* path = engine().find("Circuit/Path"))
        engine::collectActiveDescendants(path->transform(), nodes_);
    std::printf("racer: %s: the countdown runs\n", modeTitle(scene_));
}

void Autopilot::enterName() {
    engine::GameObject* entry = engine().find("Canvas/Backdrop/NameEntry");
    if (entry && entry->activeInHierarchy()) {
        if (engine::GameObject* field = engine().find("Canvas/Backdrop/NameEntry/NameField"))
            engine::typeIntoObject(engine(), *field, playerName);
        press("Canvas/Backdrop/NameEntry/SaveButton");
        return;
    }
    // Reached when the entry form is absent or hidden, which leaves only the way onward to press.
    press("Canvas/Backdrop/NameStored/NextButton");
}

void Autopilot::chooseMode() {
    if (engine().time().unscaledTime - sceneStart_ < 0.5) return;  // a moment on the screen
    if (nextMode_ < modes.size()) {
        // The index moves on even if press finds no button, so a mode is tried once and not
        // repeated.
        const std::string& mode = modes[nextMode_++];
        const race_modes::RaceMode* race = race_modes::find(mode);
        // A mode that find does not know falls back to the Grand Prix button.
        const char* button = race ? race->menuButton : race_modes::kGrandPrix.menuButton;
        press(fmt::format("Canvas/Backdrop/{}", button));
        return;
    }
    // Both presses are repeated on each update once the modes run out. The second has no effect
    // until the quit panel is active, in this pass or a later one.
    press("Canvas/Backdrop/QuitButton");
    press("Canvas/QuitPanel/Card/YesButton");
}

void Autopilot::driveRace() {
    engine::GameObject* car = engine().find("PlayerCar");
    engine::GameObject* results = engine().find("Menus/RaceEndedPanel");
    if (!car || !results) return;
    if (results->activeInHierarchy()) {
        // Releases throttle and steering, because steer is no longer called once the results are
        // showing.
        engine().input().setAxis(engine::InputSource::Script, "Vertical", 0);
        engine().input().setAxis(engine::InputSource::Script, "Horizontal", 0);
        if (resultsSeen_ < 0) {
            // Called once more here to catch a change of the lap counter that came together with
            // the results.
            reportLaps();
            reportResults();
            resultsSeen_ = engine().time().unscaledTime;
        }
        // Leaves the results up for two seconds of unscaled time. leaving_ then keeps the buttons
        // from being pressed again while the scene is still there.
        if (!leaving_ && engine().time().unscaledTime - resultsSeen_ > 2) {
            press("Menus/RaceEndedPanel/ReturnButton");
            press("Menus/ConfirmationPanelRestart/YesButton");
            leaving_ = true;
        }
        return;
    }
    // Measured from the start of the scene in unscaled time, so the countdown counts towards the
    // limit.
    if (engine().time().unscaledTime - sceneStart_ > raceTimeLimit) {
        std::printf("racer: %s did not finish within %.0f seconds; the demo stops\n", modeTitle(scene_), raceTimeLimit);
        failed = true;
        engine().application().quit();
        return;
    }
    reportLaps();
    steer(*car);
}

void Autopilot::steer(engine::GameObject& car) {
    if (nodes_.empty()) return;
    engine::Transform& t = car.transform();
    const engine::Vector3 pos = t.position();
    // Follow the nearest node forward, never backward.
    const size_t n = nodes_.size();
    // Steps on while the next node is nearer than the current one and stops at the first that is
    // not. The index wraps from the last node to the first for the next lap; the guard ends the
    // loop after one full circuit.
    for (int guard = 0; guard < static_cast<int>(n); ++guard) {
        size_t next = (nodeIndex_ + 1) % n;
        if (engine::Vector3::distance(pos, nodes_[next]->position()) <
            engine::Vector3::distance(pos, nodes_[nodeIndex_]->position()))
            nodeIndex_ = next;
        else break;
    }
    // Moves the aim on to the first node at least 14 metres away. If all nodes are nearer than
    // that, k ends the search after one round.
    size_t aim = nodeIndex_;
    for (size_t k = 0; k < n && engine::Vector3::distance(pos, nodes_[aim]->position()) < kLookAhead; ++k)
        aim = (aim + 1) % n;
    // In the car's own space x points to the right and z ahead, so the angle is positive for a
    // target on the right. An angle of 12.5 degrees gives half steering, and 25 or more gives
    // full.
    engine::Vector3 local = t.inverseTransformPoint(nodes_[aim]->position());
    float angle = std::atan2(local.x, local.z) * engine::kRadToDeg;
    float horizontal = std::clamp(angle / kFullSteerDegrees, -1.0f, 1.0f);

    // How much the road turns over the next stretch sets the speed.
    float turn = 0, along = 0;
    // Adds up the heading change at each node, left and right alike, until 45 metres are covered
    // or the circuit has been walked once.
    for (size_t i = aim, k = 0; along < kPreview && k < n; i = (i + 1) % n, ++k) {
        size_t j = (i + 1) % n;
        engine::Vector3 a = nodes_[i]->position(), b = nodes_[j]->position(), c = nodes_[(j + 1) % n]->position();
        turn += std::fabs(
            engine::mathf::deltaAngle(engine::mathf::headingDegrees(b - a), engine::mathf::headingDegrees(c - b)));
        along += engine::Vector3::distance(a, b);
    }
    // A turn of 30 degrees gives 27 - 15 * 0.5 = 19.5 metres per second; from 60 degrees on it is
    // the corner speed of 12.
    float wanted = kFastSpeed - (kFastSpeed - kCornerSpeed) * std::clamp(turn / 60.0f, 0.0f, 1.0f);
    float speed = 0;
    if (auto* body = car.getComponent<engine::Rigidbody>()) speed = body->velocity().magnitude();
    // Full throttle or none: above the wanted speed the car coasts, since the axis is not set
    // below zero.
    float vertical = speed < wanted ? 1.0f : 0.0f;
    engine().input().setAxis(engine::InputSource::Script, "Horizontal", horizontal);
    engine().input().setAxis(engine::InputSource::Script, "Vertical", vertical);
}

void Autopilot::reportLaps() {
    engine::GameObject* counter = engine().find("HUD/LapPanel/LapCounter");
    if (!counter) return;
    const std::string& text = counter->getComponent<engine::ui::Text>()->text();
    // The first text seen is only remembered, so the starting value of the counter is not printed
    // as a change.
    if (lastLapCounter_.empty()) {
        lastLapCounter_ = text;
        return;
    }
    if (text == lastLapCounter_) return;
    lastLapCounter_ = text;
    std::printf("racer: %s: lap counter shows %s\n", modeTitle(scene_), text.c_str());
}

void Autopilot::reportResults() {
    std::string line = fmt::format("racer: {} finished.", modeTitle(scene_));
    for (int lap = 1; lap <= 3; ++lap) {
        std::string row = fmt::format("Menus/RaceEndedPanel/Lap{}", lap);
        // Rows are taken in order, and the first missing one ends the list, so a race with fewer
        // laps prints fewer.
        if (!engine().find(row)) break;
        line += fmt::format(" Lap {} {}.", lap, lapText(row));
    }
    for (const char* ai : {"AI_1", "AI_2", "AI_3"}) {
        std::string row = fmt::format("Menus/RaceEndedPanel/{}", ai);
        // Character 3 of "AI_1" is the digit, so the line reads "Driver 1". Drivers without a row
        // are skipped.
        if (engine().find(row)) line += fmt::format(" Driver {} {}.", ai[3], lapText(row));
    }
    if (engine().find("HUD/BestLap")) line += fmt::format(" Best lap {}.", lapText("HUD/BestLap/Time"));
    std::printf("%s\n", line.c_str());
    // Pushes the line out at once, so it is visible even when stdout is a pipe or a file.
    std::fflush(stdout);
}
