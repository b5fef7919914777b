#pragma once
// How a physics component finds its record in the physics world. A copy of a component (object
// cloning) starts unlinked; the world links it when the copy joins its object.

namespace engine {

class PhysicsWorld;

namespace physics_detail {

struct BodyEntry;
struct ColliderEntry;
struct WheelEntry;

template <class Entry>
struct WorldLink {
    PhysicsWorld* world = nullptr;
    Entry* entry = nullptr;

    WorldLink() = default;
    WorldLink(const WorldLink&) {}
    WorldLink& operator=(const WorldLink&) { return *this; }

    void reset() {
        world = nullptr;
        entry = nullptr;
    }
};

}  // namespace physics_detail
}  // namespace engine
