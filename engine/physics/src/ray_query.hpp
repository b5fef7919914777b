#pragma once
// Ray tests against the world's solid colliders, with the rules of PhysicsWorld::raycast.

#include <vector>

#include <btBulletDynamicsCommon.h>

#include "proxy_grid.hpp"

namespace engine::physics_detail {

struct ColliderEntry;

struct RayResult {
    btVector3 point;
    btVector3 normal;
    btScalar fraction = 1;  // of the way from `from` to `to`
    ColliderEntry* collider = nullptr;
    const btCollisionObject* object = nullptr;
};

// Where the segment from + t × delta, t in [0, 1], enters a box of half extents `half`, all in
// the box's frame, with the box's outward normal there. A segment that starts inside does not
// enter it.
bool segmentEntersBox(const btVector3& from, const btVector3& delta, const btVector3& half, btScalar& t,
                      btVector3& normal);

// The closest live solid collider between `from` and `to`, by Bullet's broadphase walk. Never
// `ignored` (may be null), nor a convex collider that contains `from`.
[[nodiscard]] bool castSolidRay(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                                const btCollisionObject* ignored, RayResult& out);

// castSolidRay's answers, bit for bit, for less: the solid objects in grids by their broadphase
// boxes (static colliders in one, bodies in another), each found one given the broadphase's own
// box test, then its collider test; triangle meshes through their MeshRayIndex. A ray whose
// answer could depend on the broadphase's order (two colliders hit at the very same fraction),
// one that meets a shape of another kind, and a long one go through castSolidRay itself.
class SolidRays {
public:
    // The world's broadphase must be a btDbvtBroadphase.
    explicit SolidRays(btCollisionWorld& world) : world_(world) {}

    [[nodiscard]] bool cast(const btVector3& from, const btVector3& to, const btCollisionObject* ignored,
                            RayResult& out);

    btCollisionWorld& world() { return world_; }

    // Tell before the next cast: a solid object was added to the world or removed, a body changed
    // its motion type, or a solid collider without a body moved.
    void objectsChanged() { objectsStale_ = true; }
    // Tell before the next cast: the bodies' broadphase boxes may have changed, as in every step.
    void bodiesMoved() { bodiesStale_ = true; }

private:
    void refresh();

    btCollisionWorld& world_;
    bool objectsStale_ = true;
    bool bodiesStale_ = true;
    ProxyGrid statics_;
    ProxyGrid bodies_;
    std::vector<const btCollisionObject*> staticObjects_;
    std::vector<const btCollisionObject*> bodyObjects_;
};

}  // namespace engine::physics_detail
