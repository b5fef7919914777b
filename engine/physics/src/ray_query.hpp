#pragma once
// Ray tests against the world's solid colliders, with the rules of PhysicsWorld::raycast.

#include <btBulletDynamicsCommon.h>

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

// The closest live solid collider between `from` and `to`. Never `ignored` (may be null), nor a
// convex collider that contains `from`.
[[nodiscard]] bool castSolidRay(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                                const btCollisionObject* ignored, RayResult& out);

}  // namespace engine::physics_detail
