#pragma once
// The finishing order of a race of several laps. Each car's LapProgress counts its laps at the
// order's line across the road, a lap counting only after the car has passed the half-way line
// since; the car finishes at the crossing that completes its last lap, and the order keeps the
// order of those crossings. A car still racing ranks after every car that has finished, by its
// laps and then the last waypoint ("1" to "7") it passed, of two cars level the one that got
// there first.

#include <cstdint>
#include <vector>

#include "engine/core/collider.hpp"
#include "engine/core/game_object.hpp"

class LapProgress;

class FinishOrder : public engine::BehaviourOf<FinishOrder> {
public:
    int laps = 3;
    std::vector<LapProgress*> cars;  // in the results' row order

    // A car completed its last lap: it takes the next place.
    void finish(LapProgress& car);
    // The place of row `row` in the race now, 1 the leader: finished cars in their order, then
    // the cars still racing by their progress, rows level on everything in row order.
    [[nodiscard]] int place(size_t row) const;
    // How many cars have finished.
    [[nodiscard]] int finishedCount() const { return finished_; }

private:
    int finished_ = 0;
};

class LapProgress : public engine::BehaviourOf<LapProgress> {
public:
    FinishOrder* order = nullptr;
    engine::GameObject* lapLine = nullptr;      // where laps are counted
    engine::GameObject* halfWayLine = nullptr;  // arms the lap line for the car

    void onTriggerEnter(engine::Collider& other) override;

    [[nodiscard]] int lapsDone() const { return lapsDone_; }
    [[nodiscard]] int waypoint() const { return waypoint_; }
    // The frame the car reached its present laps and waypoint.
    [[nodiscard]] std::int64_t reachedAt() const { return reachedAt_; }
    // 0 while racing, else the car's finishing place.
    [[nodiscard]] int finishPlace() const { return finishPlace_; }

private:
    friend class FinishOrder;
    int lapsDone_ = 0;
    int waypoint_ = 0;  // the last waypoint passed on this lap, 0 before the first
    std::int64_t reachedAt_ = 0;
    bool armed_ = false;
    int finishPlace_ = 0;
};
