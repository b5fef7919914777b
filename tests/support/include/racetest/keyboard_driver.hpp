#pragma once
// Drives a car round a circuit as a keyboard player would: steering and throttle only ever -1, 0
// or 1, given as the keyboard's axes (so the steering ramps as a player's keys do). It aims at a point on the centre
// line ahead of the car, steers full lock towards it when it is more than a few degrees off, and lifts off while the
// aim is far off at speed. Also the lap counting of a car by its crossings of the start line.

#include <cmath>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/physics/rigidbody.hpp"
#include "scenes/circuit.hpp"

namespace racetest {

// The index of the track point nearest to `p`, searched near `from` (the last answer).
inline size_t nearestPoint(const scenes::CircuitTrack& track, engine::Vector3 p, size_t from, long reach = 40) {
    size_t best = from;
    float bestDistance = 1e30f;
    for (long o = -reach; o <= reach; ++o) {
        const size_t i = track.ahead(from, o);
        const engine::Vector3 d = track.centre[i] - engine::Vector3{p.x, 0, p.z};
        if (d.sqrMagnitude() < bestDistance) {
            bestDistance = d.sqrMagnitude();
            best = i;
        }
    }
    return best;
}

struct KeyboardDriver {
    const scenes::CircuitTrack* track = nullptr;
    float deadBand = 3;       // degrees either side of the aim where the wheel is left straight
    float liftAbove = 30;     // degrees off the aim that make it lift at speed
    float liftSpeed = 22;     // metres per second under which it never lifts
    float lookAhead = 0.55f;  // seconds of travel to the aim, besides a fixed 6 metres
    size_t at = 0;

    // Sets the two axes for the coming frame.
    void drive(engine::Engine& e, const engine::GameObject& car) {
        const engine::Transform& t = car.transform();
        const float speed = car.getComponent<engine::Rigidbody>()->velocity().magnitude();
        at = nearestPoint(*track, t.position(), at);
        const auto ahead = static_cast<long>(track->pointsFor(6 + speed * lookAhead));
        const engine::Vector3 aim = track->centre[track->ahead(at, ahead)];
        const engine::Vector3 local = t.inverseTransformDirection(aim - t.position());
        const float off = std::atan2(local.x, local.z) * engine::kRadToDeg;
        const float steer = off > deadBand ? 1.0f : off < -deadBand ? -1.0f : 0.0f;
        const float throttle = std::abs(off) > liftAbove && speed > liftSpeed ? 0.0f : 1.0f;
        e.input().setAxis(engine::InputSource::Keyboard, "Horizontal", steer);
        e.input().setAxis(engine::InputSource::Keyboard, "Vertical", throttle);
    }
};

// Counts a car's laps by its crossings of the start line going forward, near the road.
struct LapWatch {
    const scenes::CircuitTrack* track = nullptr;
    float lastAlong = 0;
    bool started = false;
    int crossings = 0;
    std::vector<double> times{};  // game time of each crossing

    void watch(engine::Vector3 p, double time) {
        const engine::Vector3 d = p - track->centre[0];
        const float along = engine::Vector3::dot(d, track->forward[0]);
        const bool near = std::abs(engine::Vector3::dot(d, track->left[0])) < track->roadWidth;
        if (started && near && lastAlong < 0 && along >= 0) {
            ++crossings;
            times.push_back(time);
        }
        lastAlong = along;
        started = true;
    }
};

}  // namespace racetest
