/*
 * Keeps a circuit's best lap as a replay file that holds poses but no input, and moves a ghost car
 * along such a lap. The pose recorder samples the car by the race clock in its late update and
 * saves the samples when told of a best lap. A preference per circuit then names the saved file,
 * which storedGhost() checks before it offers the file. Recording and playback both go by
 * LapTimeManager::rawTime, so poses match by lap time, not by frame.
 */
#include "race/replay/ghost.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "race/rules/lap_time_manager.hpp"

namespace replay {

namespace {

// The store's key that names the ghost of `circuit`.
std::string ghostKey(std::string_view circuit) { return fmt::format("GhostLap {}", circuit); }

}  // namespace

// With no choice stored yet, the ghost is shown.
bool ghostShown(const engine::Prefs& prefs) {
    return !prefs.hasKey(kGhostShownKey) || prefs.getInt(kGhostShownKey) != 0;
}

void setGhostShown(engine::Prefs& prefs, bool shown) { prefs.setInt(kGhostShownKey, shown ? 1 : 0); }

std::filesystem::path ghostFile(const engine::Prefs& prefs, std::string_view circuit) {
    if (prefs.file().empty()) return {};
    std::string name;
    for (char c : circuit)
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                    : '-';
    // For a store game.dat and the circuit Lake 2 this gives game-ghost-lake-2.replay, in the
    // store's own directory.
    return prefs.file().parent_path() / fmt::format("{}-ghost-{}.replay", prefs.file().stem().string(), name);
}

std::filesystem::path storedGhost(const engine::Prefs& prefs, std::string_view circuit) {
    const std::filesystem::path file = ghostFile(prefs, circuit);
    if (file.empty() || !ghostShown(prefs) || prefs.getString(ghostKey(circuit)) != file.filename().string()) return {};
    return file;
}

Pose poseAt(const std::vector<Pose>& lap, float time) {
    if (lap.empty()) return {};
    if (time <= lap.front().time) return lap.front();
    if (time >= lap.back().time) return lap.back();
    // The two clamps above leave time strictly inside the lap, so there is a pose on either side
    // of it. With poses at 1.0 and 1.2, time 1.05 gives f = 0.25.
    const auto after =
        std::upper_bound(lap.begin(), lap.end(), time, [](float t, const Pose& p) { return t < p.time; });
    const Pose& a = *(after - 1);
    const Pose& b = *after;
    const float span = b.time - a.time;
    const float f = span > 0 ? (time - a.time) / span : 0;
    return {time, a.position + (b.position - a.position) * f, engine::Quaternion::slerp(a.rotation, b.rotation, f)};
}

void LapPoseRecorder::keep(float time) {
    const engine::Transform& t = transform();
    lap_.push_back({time, t.position(), t.rotation()});
}

void LapPoseRecorder::lateUpdate() {
    const float time = LapTimeManager::rawTime;
    // A clock that went back has started another lap, so the samples start over with it.
    if (!lap_.empty() && time < lap_.back().time) {
        lap_.clear();
        nextPose_ = 0;
    }
    if (time < nextPose_) return;
    keep(time);
    // Past the frame's time, so a long frame keeps one pose, not several at once.
    while (nextPose_ <= time) nextPose_ += kPoseInterval;
}

void LapPoseRecorder::onBestLap() {
    engine::Prefs& prefs = engine().prefs();
    const std::filesystem::path file = ghostFile(prefs, circuit);
    if (file.empty()) return;
    // The lap ends where the car stands as the line takes it.
    if (lap_.empty() || lap_.back().time < LapTimeManager::rawTime) keep(LapTimeManager::rawTime);
    Replay best;
    best.circuit = circuit;
    best.mode = mode;
    best.lap = lap_;
    if (std::string error = save(file, best); !error.empty()) {
        engine().log().write(engine::LogType::Warning, fmt::format("the best lap's ghost was not kept: {}", error));
        return;
    }
    // Set last, so a failed save leaves the preference as it was.
    prefs.setString(ghostKey(circuit), file.filename().string());
}

void GhostCar::lateUpdate() {
    const Pose p = poseAt(lap, LapTimeManager::rawTime);
    transform().setPosition(p.position);
    transform().setRotation(p.rotation);
}

}  // namespace replay
