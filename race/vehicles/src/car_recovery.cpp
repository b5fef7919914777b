/*
 * Puts a car back on the track, under a fade, once it has left the race. Crossing a trigger line
 * below `lines` stores the pose to return to. While watching, update runs a clock for each kind of
 * trouble, and one reaching its limit starts the fade out. At full fade putBack moves the car,
 * then the fade in runs and the watch resumes. The clocks stand still during the fades, and
 * putBack clears them so that old trouble can't trigger a second recovery.
 */
#include "race/vehicles/car_recovery.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/collider.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "race/vehicles/car_engine.hpp"

namespace {

constexpr float kGroundProbe = 5;      // metres below the car that count as ground under it
constexpr float kOverturnedUp = 0.5f;  // the car's up axis this far from vertical or more (60°)
constexpr float kFreeRadius = 5;       // another car this near a spot takes it

}  // namespace

void CarRecovery::start() {
    // Until a line is crossed, the car goes back to its starting pose.
    backTo_ = transform().position();
    facing_ = transform().rotation();
    anchor_ = backTo_;
}

void CarRecovery::onTriggerEnter(engine::Collider& other) {
    const engine::GameObject& line = other.gameObject();
    if (!lines || !isUnder(line, *lines)) return;
    const engine::Transform& t = line.transform();
    engine::Vector3 ahead = t.forward();
    // Levelled, so a tilted line can't pitch the car or lift the spot off the line's height.
    ahead.y = 0;
    ahead = ahead.normalized();
    backTo_ = t.position() + ahead * clearance;
    facing_ = engine::Quaternion::lookRotation(ahead);
}

bool CarRecovery::isUnder(const engine::GameObject& object, const engine::GameObject& parent) const {
    // The walk starts at the object's parent, so `parent` itself doesn't count as under itself.
    for (const engine::Transform* t = object.transform().parent(); t; t = t->parent())
        if (&t->gameObject() == &parent) return true;
    return false;
}

void CarRecovery::update() {
    const float dt = engine().time().deltaTime;
    if (phase_ == Phase::Watching) {
        if (!hasLeftTheRace(dt)) return;
        phase_ = Phase::FadingOut;
        phaseTime_ = 0;
    }
    phaseTime_ += dt;
    // A fadeTime of zero or less is finished at once, which also avoids dividing by it.
    const float done = fadeTime > 0 ? std::min(phaseTime_ / fadeTime, 1.0f) : 1.0f;
    if (phase_ == Phase::FadingOut) {
        showFade(done);
        if (done < 1) return;
        putBack();
        phase_ = Phase::FadingIn;
        phaseTime_ = 0;
        // The screen stays covered for this frame; the fade in starts with the next update.
        return;
    }
    showFade(1 - done);
    if (done >= 1) phase_ = Phase::Watching;
}

bool CarRecovery::hasLeftTheRace(float dt) {
    auto* body = getComponent<engine::Rigidbody>();
    if (!body || body->isKinematic() || !driver || !driver->enabled()) {
        offRoadFor_ = overturnedFor_ = airborneFor_ = wrongWayFor_ = slowFor_ = 0;
        sinceProbe_ = probeInterval;  // look at once when the watch starts
        anchor_ = transform().position();
        return false;
    }
    const engine::Vector3 at = transform().position();
    overturnedFor_ = transform().up().y < kOverturnedUp ? overturnedFor_ + dt : 0;

    // The ground is looked at a few times a second: the clocks run in seconds.
    sinceProbe_ += dt;
    if (sinceProbe_ >= probeInterval) {
        sinceProbe_ = 0;
        engine::RaycastHit hit;
        overGround_ = engine::raycast(engine(), at, -engine::Vector3::up(), kGroundProbe, hit);
        // With no road set this is false, and only progress resets the off-road clock.
        onRoad_ = overGround_ && road && &hit.collider->gameObject() == road;
    }
    airborneFor_ = overGround_ ? 0 : airborneFor_ + dt;
    // A car off the road is left alone while it keeps getting further than progressDistance from
    // its anchor; staying within that distance for stuckTime brings it back.
    if (onRoad_ || engine::Vector3::distance(at, anchor_) > progressDistance) {
        offRoadFor_ = 0;
        anchor_ = at;
    } else {
        offRoadFor_ += dt;
    }
    // The wrong-way and slow clocks run only when the AI is the one driving, so a player may stop
    // or turn round.
    if (const auto* ai = getComponent<CarEngine>(); ai && ai == driver) {
        const engine::Vector3 way = ai->raceDirection();
        engine::Vector3 facing = transform().forward();
        facing.y = 0;
        // The dot product is the cosine of the angle between the two, so smaller means further
        // apart: with wrongWayAngle at 120 the limit is -0.5, and a car at 135 degrees (-0.71)
        // counts as away. A zero vector has no direction and never counts.
        const bool away = way.sqrMagnitude() > 0 && facing.sqrMagnitude() > 0 &&
                          engine::Vector3::dot(facing.normalized(), way) < std::cos(wrongWayAngle * engine::kPi / 180);
        wrongWayFor_ = away ? wrongWayFor_ + dt : 0;
        slowFor_ = body->velocity().magnitude() < slowSpeed ? slowFor_ + dt : 0;
        if (wrongWayFor_ >= wrongWayTime || slowFor_ >= slowTime) return true;
    }
    return overturnedFor_ >= overturnedTime || airborneFor_ >= airborneTime || offRoadFor_ >= stuckTime;
}

void CarRecovery::putBack() {
    // The spot on the line's centre, or beside it when another car stands there.
    const engine::Vector3 side = facing_ * engine::Vector3::right();
    engine::Vector3 spot = backTo_;
    // Tries the centre, then each side; if all three are taken, spot stays at backTo_.
    for (float lane : {0.0f, laneOffset, -laneOffset}) {
        const engine::Vector3 candidate = backTo_ + side * lane;
        bool taken = false;
        engine().forEachComponentOfType<CarRecovery>([&](const CarRecovery& other) {
            if (&other != this && engine::Vector3::distance(other.transform().position(), candidate) < kFreeRadius)
                taken = true;
        });
        if (!taken) {
            spot = candidate;
            break;
        }
    }
    engine::RaycastHit hit;
    // Starting 5 metres up and reaching 5 metres below the spot finds ground on either side of its
    // height; a miss keeps that height.
    const engine::Vector3 above = spot + engine::Vector3::up() * kGroundProbe;
    if (engine::raycast(engine(), above, -engine::Vector3::up(), 2 * kGroundProbe, hit)) spot.y = hit.point.y;
    transform().setPosition(spot + engine::Vector3::up() * rideHeight);
    transform().setRotation(facing_);
    if (auto* body = getComponent<engine::Rigidbody>()) {
        body->setVelocity({});
        body->setAngularVelocity({});
    }
    // An AI car's next node may be one it passed on the way off.
    if (auto* ai = getComponent<CarEngine>()) ai->aimAtNodeAhead();
    offRoadFor_ = overturnedFor_ = airborneFor_ = wrongWayFor_ = slowFor_ = 0;
    // Taken as on the road until the next probe, a full probeInterval away.
    overGround_ = onRoad_ = true;
    sinceProbe_ = 0;
    anchor_ = transform().position();
    ++recoveries_;
}

void CarRecovery::showFade(float alpha) {
    if (!fade) return;
    fade->color.a = alpha;
    fade->gameObject().setActive(alpha > 0);
}
