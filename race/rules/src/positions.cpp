/*
 * Measures race progress in two ways that meet in the lap counters. The markers publish a
 * checkpoint list, in which each checkpoint finds its own number and turns car contacts into
 * progress values. The waypoint side keeps one class-wide lap and waypoint, which the car scores
 * copy each frame. That lap also passes through GetIndividualLap into the LapComplete counters,
 * where the checkpoint side reads its laps.
 */
#include "race/rules/positions.hpp"

#include <algorithm>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/node_list.hpp"
#include "race/rules/lap_complete.hpp"

std::vector<engine::Transform*> CheckpointsMarkers::checkpointNodes;
int CheckpointsMarkers::totalCheckPoints = 0;
int LastWaypoint::currentLap = 1;
engine::Transform* LastWaypoint::lastWaypoint = nullptr;
int LastWaypoint::currentWayPoint = 0;
int GetIndividualLap::lapdone = 0;

void CheckpointsMarkers::resetClassState() {
    checkpointNodes.clear();
    totalCheckPoints = 0;
}

void CheckpointsMarkers::start() {
    std::vector<engine::Transform*> nodes;
    engine::collectActiveDescendants(transform(), nodes);
    checkpointNodes = std::move(nodes);
    // With no active transforms the list is emptied, but the total keeps its former value.
    if (!checkpointNodes.empty()) totalCheckPoints = static_cast<int>(checkpointNodes.size());
}

void CarPosition::start() {
    valuesToCompare.push_back(humanpositionMAgnitude);
    valuesToCompare.push_back(AI1positionMAgnitude);
    valuesToCompare.push_back(AI2positionMAgnitude);
    valuesToCompare.push_back(AI3positionMAgnitude);
    // A copy, so the markers must have filled the list by now. If it is still empty, both numbers
    // below stay 0 and each progress value comes out as 0.
    currentCheckpoint = CheckpointsMarkers::checkpointNodes;
    for (size_t i = 0; i < currentCheckpoint.size(); ++i) {
        // Numbers start at 1: the third transform in the list gets 3, and an object outside the
        // list keeps 0.
        if (currentCheckpoint[i] == &transform()) checkpointID = static_cast<int>(i) + 1;
        totalCheckpointInGame = static_cast<int>(i) + 1;
    }
}

void CarPosition::update() { std::sort(valuesToCompare.begin(), valuesToCompare.end(), std::greater<>()); }

void CarPosition::onTriggerEnter(engine::Collider& other) {
    struct Car {
        const char* tag;
        int* lapSource;
        int* lapField;
        int* progressField;
    };
    const Car cars[] = {
        {"playerCar", &LapComplete::lapdone_Human, &currentLapHuman, &humanpositionMAgnitude},
        {"AI_1", &LapComplete::lapdone_AI1, &currentLapAI1, &AI1positionMAgnitude},
        {"AI_2", &LapComplete::lapdone_AI2, &currentLapAI2, &AI2positionMAgnitude},
        {"AI_3", &LapComplete::lapdone_AI3, &currentLapAI3, &AI3positionMAgnitude},
    };
    for (const Car& car : cars) {
        if (!other.gameObject().compareTag(car.tag)) continue;
        *car.lapField = *car.lapSource;
        // With 10 checkpoints, number 3 on lap 2 gives 3 + 2 * 10 = 23. The highest value on lap 1
        // is 20, so a later lap outranks each checkpoint of an earlier one.
        const int progress = checkpointID + *car.lapField * totalCheckpointInGame;
        *car.progressField = progress;
        engine::logMessage(engine().log(), std::to_string(progress));
        for (int& v : valuesToCompare)
            if (v == progress) v += progress;
        return;
    }
}

void LastWaypoint::resetClassState() {
    currentLap = 1;
    lastWaypoint = nullptr;
    currentWayPoint = 0;
}

// Publishes the lap for GetIndividualLap::copyLap(), which spreads it to the per-car counters.
void LastWaypoint::update() { GetIndividualLap::lapdone = currentLap; }

void LastWaypoint::onTriggerEnter(engine::Collider& other) {
    const std::string& tag = other.gameObject().tag();
    // Waypoints are exactly the one-character tags 1 to 7; a tag such as 0, 10 or an empty one is
    // ignored.
    if (tag.size() != 1 || tag[0] < '1' || tag[0] > '7') return;
    currentWayPoint = tag[0] - '0';
    engine::logMessage(engine().log(), "Trigger Selected waypoint" + tag);
    // Waypoint 1 is the lap boundary: from the start value 1, the first contact with it gives lap
    // 2.
    if (currentWayPoint == 1) currentLap += 1;
    lastWaypoint = &other.transform();
}

// A car 4 units from waypoint 3 on lap 2 scores 4 + 3 * 5 + 2 * 3 = 25.
float CarWaypoint::GetDistance() const {
    float distance = lastWaypoint ? engine::Vector3::distance(transform().position(), lastWaypoint->position()) : 0.0f;
    return distance + static_cast<float>(currentWaypoint * WAYPOINT_VALUE) + static_cast<float>(currentLap * LAP_VALUE);
}

// The strict comparison keeps the car from counting itself when it is in the list, and level cars
// share a rank: scores of 25, 25 and 20 give 1, 1 and 3.
int CarWaypoint::GetCarPosition(const std::vector<CarWaypoint*>& allCars) const {
    const float own = GetDistance();
    int rank = 1;
    for (const CarWaypoint* c : allCars)
        if (c && c->GetDistance() > own) ++rank;
    return rank;
}

void CarWaypoint::Initialize() {
    currentWaypoint = 0;
    currentLap = 0;
}

// The copied state is shared, so after this step the scores of different cars differ only by their
// distance to the same waypoint.
void CarWaypoint::update() {
    currentLap = LastWaypoint::currentLap;
    lastWaypoint = LastWaypoint::lastWaypoint;
    currentWaypoint = LastWaypoint::currentWayPoint;
}

// Both lists get the size of carObjects, and a null entry there stays null at the same index in
// allCars.
void WaypointManagerScript::start() {
    allCars.assign(carObjects.size(), nullptr);
    carOrder.assign(carObjects.size(), nullptr);
    for (size_t i = 0; i < carObjects.size(); ++i)
        allCars[i] = carObjects[i] ? carObjects[i]->getComponent<CarWaypoint>() : nullptr;
}

void WaypointManagerScript::updateOrder() {
    for (CarWaypoint* c : allCars) {
        if (!c) continue;
        const int r = c->GetCarPosition(allCars);
        // The rank lies between 1 and the size of allCars, since a car never outscores itself, so
        // the index fits carOrder.
        carOrder[static_cast<size_t>(r - 1)] = c;
    }
}

// Overwrites the LapComplete counter that belongs to this object's tag, at start and each frame,
// so a value set there elsewhere lasts only until the next copy. Other tags update cloneLapDone
// alone.
void GetIndividualLap::copyLap() {
    cloneLapDone = lapdone;
    const std::string& tag = gameObject().tag();
    if (tag == "playerCar") LapComplete::lapdone_Human = lapdone;
    else if (tag == "AI_1") LapComplete::lapdone_AI1 = lapdone;
    else if (tag == "AI_2") LapComplete::lapdone_AI2 = lapdone;
    else if (tag == "AI_3") LapComplete::lapdone_AI3 = lapdone;
}
