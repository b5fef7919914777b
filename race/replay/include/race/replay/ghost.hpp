#pragma once
// The Time Challenge's ghost: the best lap driven on a circuit, kept as a replay holding the lap's
// poses, and shown in the next race on that circuit as a translucent car without colliders that
// drives those poses by the race clock. The replay lies beside the preference store, which names
// it (so a fresh store has no ghost); the player switches the ghost off and on in the settings.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "race/replay/replay.hpp"
#include "race/rules/lap_complete.hpp"

namespace replay {

// Whether the ghost is shown: 0 hides it; missing (or 1) shows it.
inline constexpr std::string_view kGhostShownKey = "GhostCar";
// How often a lap's pose is kept, in seconds of lap clock: 20 a second, so a car at 30 m/s
// moves 1.5 m between two and the straight line between them strays about a centimetre in a bend.
inline constexpr float kPoseInterval = 0.05f;

[[nodiscard]] bool ghostShown(const engine::Prefs& prefs);
void setGhostShown(engine::Prefs& prefs, bool shown);

// The best lap's replay of `circuit`, beside the store's file: <store's stem>-ghost-<circuit>.replay
// (the circuit's name in lower case, other characters as '-'). Empty for a store without a file.
[[nodiscard]] std::filesystem::path ghostFile(const engine::Prefs& prefs, std::string_view circuit);
// The ghost's replay for `circuit` when the store names one and the ghost is shown; else empty.
[[nodiscard]] std::filesystem::path storedGhost(const engine::Prefs& prefs, std::string_view circuit);

// The pose at `time` of lap clock: between the two kept around it, on the straight line and the
// shortest turn between them; the first before the lap's start, the last after its end.
[[nodiscard]] Pose poseAt(const std::vector<Pose>& lap, float time);

// On the player's car: keeps the poses of the lap being driven, one every kPoseInterval of the
// race clock (after the frame's physics and clock, so a pose and its time belong together); the
// clock going back to zero starts a new lap. Told of a best lap (the finish line's listener), it
// saves the lap with its last pose as the circuit's ghost and names it in the store; a store
// without a file keeps none. A failed save is logged; the ghost kept before stays.
class LapPoseRecorder : public engine::BehaviourOf<LapPoseRecorder>, public BestLapListener {
public:
    std::string circuit;  // scene values: the race's circuit and mode
    std::string mode;

    void lateUpdate() override;
    void onBestLap() override;

private:
    void keep(float time);
    std::vector<Pose> lap_;
    float nextPose_ = 0;
};

// The ghost car: its object follows `lap` by the race clock's time, after the frame's updates.
class GhostCar : public engine::BehaviourOf<GhostCar> {
public:
    std::vector<Pose> lap;  // scene value

    void lateUpdate() override;
};

}  // namespace replay
