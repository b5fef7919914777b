/*
 * Ranks cars by finishing place, then by laps, waypoint and the frame in which that progress was
 * made. Trigger contacts advance each car's progress, and a car reports itself finished when its
 * lap count is full. Places are worked out on demand from the current progress, so nothing has to
 * be kept sorted.
 */
#include "race/rules/finish_order.hpp"

#include <string>

#include "engine/core/engine.hpp"

void FinishOrder::finish(LapProgress& car) {
    if (car.finishPlace_ > 0) return;
    car.finishPlace_ = ++finished_;
}

namespace {

// Whether `a` is ahead of `b` (a row before b when they are level).
bool ahead(const LapProgress& a, size_t rowA, const LapProgress& b, size_t rowB) {
    if (a.finishPlace() > 0 || b.finishPlace() > 0) {
        if (a.finishPlace() == 0) return false;
        if (b.finishPlace() == 0) return true;
        return a.finishPlace() < b.finishPlace();
    }
    if (a.lapsDone() != b.lapsDone()) return a.lapsDone() > b.lapsDone();
    if (a.waypoint() != b.waypoint()) return a.waypoint() > b.waypoint();
    if (a.reachedAt() != b.reachedAt()) return a.reachedAt() < b.reachedAt();
    return rowA < rowB;
}

}  // namespace

// One plus the number of cars ahead; 0 for a row that is out of range or empty.
int FinishOrder::place(size_t row) const {
    if (row >= cars.size() || !cars[row]) return 0;
    int p = 1;
    for (size_t o = 0; o < cars.size(); ++o)
        if (o != row && cars[o] && ahead(*cars[o], o, *cars[row], row)) ++p;
    return p;
}

void LapProgress::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& line = other.gameObject();
    if (&line == halfWayLine) {
        armed_ = true;
        return;
    }
    if (&line == lapLine) {
        // A lap counts only after the half-way line has armed the car, so turning back over the
        // lap line adds nothing.
        if (!armed_ || finishPlace_ > 0) return;
        armed_ = false;
        ++lapsDone_;
        waypoint_ = 0;
        reachedAt_ = engine().time().frameCount;
        if (order && lapsDone_ >= order->laps) order->finish(*this);
        return;
    }
    const std::string& tag = line.tag();
    if (tag.size() != 1 || tag[0] < '1' || tag[0] > '7') return;
    const int number = tag[0] - '0';
    // Progress only rises within a lap: after waypoint 3, a contact with 2 is ignored, while 5 is
    // taken even though 4 was skipped.
    if (number <= waypoint_) return;
    waypoint_ = number;
    reachedAt_ = engine().time().frameCount;
}
