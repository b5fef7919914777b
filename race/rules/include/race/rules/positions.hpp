#pragma once
// Race position measures. Checkpoints under one marker object give each car a progress number
// (checkpoint number + lap x checkpoints); waypoints tagged "1" to "7" give a distance score and
// a rank from one class-wide waypoint state; GetIndividualLap copies the waypoint lap count into
// the three-lap race's lap counters.

#include <vector>

#include "engine/core/collider.hpp"
#include "engine/core/game_object.hpp"

class CheckpointsMarkers : public engine::BehaviourOf<CheckpointsMarkers> {
public:
    static std::vector<engine::Transform*> checkpointNodes;
    static int totalCheckPoints;
    static void resetClassState();

    // Before the first frame: every active transform below, depth-first, becomes the list.
    void start() override;
};

class CarPosition : public engine::BehaviourOf<CarPosition> {
public:
    int checkpointID = 0;
    int totalCheckpointInGame = 0;
    int humanpositionMAgnitude = 0;
    int AI1positionMAgnitude = 0;
    int AI2positionMAgnitude = 0;
    int AI3positionMAgnitude = 0;
    std::vector<int> valuesToCompare;
    int currentLapHuman = 0;
    int currentLapAI1 = 0;
    int currentLapAI2 = 0;
    int currentLapAI3 = 0;
    std::vector<engine::Transform*> currentCheckpoint;

    // Before the first frame, after the markers' start: numbers itself in the checkpoint list.
    void start() override;
    // Keeps valuesToCompare in descending order.
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
};

class LastWaypoint : public engine::BehaviourOf<LastWaypoint> {
public:
    static int currentLap;
    static engine::Transform* lastWaypoint;
    static int currentWayPoint;
    static void resetClassState();

    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
};

class CarWaypoint : public engine::BehaviourOf<CarWaypoint> {
public:
    static constexpr int WAYPOINT_VALUE = 5;
    static constexpr int LAP_VALUE = 3;

    int currentWaypoint = 0;
    int currentLap = 0;
    engine::Transform* lastWaypoint = nullptr;

    // Distance from the last waypoint plus the waypoint and lap terms. Before any waypoint
    // contact there is no distance: the score is the two terms alone.
    float GetDistance() const;
    // 1 + the number of cars with a strictly greater score.
    int GetCarPosition(const std::vector<CarWaypoint*>& allCars) const;
    void Initialize();

    void update() override;
};

class WaypointManagerScript : public engine::BehaviourOf<WaypointManagerScript> {
public:
    std::vector<engine::GameObject*> carObjects;
    std::vector<CarWaypoint*> allCars;
    std::vector<CarWaypoint*> carOrder;

    void start() override;
    // Orders carOrder by rank. The engine does not call it; a control may. (Named apart from the
    // engine's per-frame update hook.)
    void updateOrder();
};

class GetIndividualLap : public engine::BehaviourOf<GetIndividualLap> {
public:
    static int lapdone;
    static void resetClassState() { lapdone = 0; }

    int cloneLapDone = 0;

    void start() override { copyLap(); }
    void update() override { copyLap(); }

private:
    void copyLap();
};
