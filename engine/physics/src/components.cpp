// The physics components' own operations: joining and leaving the world, and reading Bullet.

#include "bullet_math.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/physics_world.hpp"
#include "world_records.hpp"

namespace engine {

using namespace physics_detail;

namespace {

// Starts at the object itself, so its own body wins over a parent's, and the closest parent's over
// one higher up. Gives null once the root has been passed.
Rigidbody* nearestRigidbody(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* rb = t->gameObject().getComponent<Rigidbody>()) return rb;
    return nullptr;
}

}  // namespace

// ---- Rigidbody

void Rigidbody::onAttach() {
    // With no world registered the link stays empty; the other members test it and work without
    // one.
    if (PhysicsWorld* world = PhysicsWorld::of(engine())) world->add(*this);
}

Rigidbody::~Rigidbody() {
    // A copy starts unlinked, so destroying a clone that never joined a world leaves the
    // original's record alone.
    if (link_.world) link_.world->remove(*this);
}

Vector3 Rigidbody::velocity() const {
    // Once the body has an entry, Bullet holds the velocity and the member is no longer read.
    return link_.entry ? fromBullet(link_.entry->body->getLinearVelocity()) : velocity_;
}

void Rigidbody::setVelocity(Vector3 velocity) {
    if (link_.entry) link_.entry->body->setLinearVelocity(toBullet(velocity));
    else velocity_ = velocity;
}

Vector3 Rigidbody::angularVelocity() const {
    return link_.entry ? fromBullet(link_.entry->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(Vector3 velocity) {
    if (link_.entry) link_.entry->body->setAngularVelocity(toBullet(velocity));
    else angularVelocity_ = velocity;
}

Vector3 Rigidbody::worldCenterOfMass() const {
    const Transform& t = transform();
    // Scale is left out: an offset of (0, 1, 0) on an unrotated object scaled by 2 lies 1 unit
    // above its position, not 2.
    return t.position() + t.rotation() * centerOfMass_;
}

// ---- ShapeCollider

void ShapeCollider::onAttach() {
    if (PhysicsWorld* world = PhysicsWorld::of(engine())) world->add(*this);
}

ShapeCollider::~ShapeCollider() {
    if (link_.world) link_.world->remove(*this);
}

Rigidbody* ShapeCollider::attachedRigidbody() const { return nearestRigidbody(gameObject()); }

void ShapeCollider::setEnabled(bool on) {
    // The new state is stored first, so it is in place when the world is told.
    Collider::setEnabled(on);
    if (link_.world) link_.world->componentChanged();
}

void ShapeCollider::setTrigger(bool on) {
    Collider::setTrigger(on);
    if (link_.world) link_.world->componentChanged();
}

void ShapeCollider::shapeChanged() {
    // Counted even while unlinked; switching the collider or its trigger flag leaves the count
    // alone, which sets a new shape apart from those.
    ++revision_;
    if (link_.world) link_.world->componentChanged();
}

// ---- WheelCollider

void WheelCollider::onAttach() {
    if (PhysicsWorld* world = PhysicsWorld::of(engine())) world->add(*this);
}

WheelCollider::~WheelCollider() {
    if (link_.world) link_.world->remove(*this);
}

// Looked up on each call, so it follows a change of parent.
Rigidbody* WheelCollider::attachedRigidbody() const { return nearestRigidbody(gameObject()); }

void WheelCollider::setEnabled(bool on) {
    Collider::setEnabled(on);
    if (link_.world) link_.world->componentChanged();
}

}  // namespace engine
