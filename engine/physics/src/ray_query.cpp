#include "ray_query.hpp"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "mesh_ray_index.hpp"
#include "world_records.hpp"

namespace engine::physics_detail {

bool segmentEntersBox(const btVector3& from, const btVector3& delta, const btVector3& half, btScalar& t,
                      btVector3& normal) {
    btScalar enter = -BT_LARGE_FLOAT;
    btScalar leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (btFabs(delta[i]) < SIMD_EPSILON) {
            if (btFabs(from[i]) > half[i]) return false;
            continue;
        }
        btScalar a = (-half[i] - from[i]) / delta[i];
        btScalar b = (half[i] - from[i]) / delta[i];
        if (a > b) std::swap(a, b);
        if (a > enter) {
            enter = a;
            axis = i;
        }
        leave = std::min(leave, b);
    }
    if (axis < 0 || enter < 0 || enter > leave || enter > 1) return false;
    t = enter;
    normal.setZero();
    normal[axis] = delta[axis] > 0 ? -1 : 1;
    return true;
}

namespace {

// Whether a pose moves no point that has no zero coordinate: its rotation is the identity and its
// origin zero (either sign of zero counts, and so a zero coordinate might change its sign).
bool isIdentity(const btTransform& pose) {
    const btMatrix3x3& m = pose.getBasis();
    const btVector3& o = pose.getOrigin();
    return m[0][0] == 1 && m[1][1] == 1 && m[2][2] == 1 && m[0][1] == 0 && m[0][2] == 0 && m[1][0] == 0 &&
           m[1][2] == 0 && m[2][0] == 0 && m[2][1] == 0 && o.x() == 0 && o.y() == 0 && o.z() == 0;
}

bool noZero(const btVector3& v) { return v.x() != 0 && v.y() != 0 && v.z() != 0; }

// Calls test(child, shape, pose) for each collider of an object: a compound's children one by
// one (child index from 0), any other shape once (child -1).
template <typename Test>
void forEachColliderShape(const btCollisionObject* object, Test&& test) {
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound()) {
        auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            test(i, compound->getChildShape(i), object->getWorldTransform() * compound->getChildTransform(i));
    } else {
        test(-1, shape, object->getWorldTransform());
    }
}

// A box collider's exact slab test in its pose: the world normal of the face entered.
bool boxRayHit(const btBoxShape& box, const btTransform& pose, const btVector3& from, const btVector3& to,
               btScalar& fraction, btVector3& normal) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    if (!segmentEntersBox(pose.invXform(from), pose.getBasis().transpose() * (to - from), half, fraction, normal))
        return false;
    normal = pose.getBasis() * normal;
    return true;
}

// Bullet's ray test of one shape other than a box.
class ShapeRayHit : public btCollisionWorld::RayResultCallback {
public:
    explicit ShapeRayHit(const btTransform& pose) : pose_(pose) {
        // Bullet's default convex ray test misses or shortens hits that start within a few
        // centimetres of the surface; the GJK one is exact.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& ray, bool normalInWorldSpace) override {
        m_closestHitFraction = ray.m_hitFraction;
        m_collisionObject = ray.m_collisionObject;
        normal = normalInWorldSpace ? ray.m_hitNormalLocal : pose_.getBasis() * ray.m_hitNormalLocal;
        return ray.m_hitFraction;
    }
    btVector3 normal;

private:
    const btTransform& pose_;
};

// Visits the objects whose bounding boxes the ray crosses and tests their shapes one by one:
// boxes exactly by their slabs, other shapes through Bullet; compound bodies child by child, so
// that each child collider is hit (or left out) on its own.
class SolidRayTest : public btBroadphaseRayCallback {
public:
    SolidRayTest(const btVector3& from, const btVector3& to, const btCollisionObject* ignored, RayResult& out)
        : from_(from), to_(to), ignored_(ignored), out_(out) {
        // The ray's set-up for Bullet's broadphase walk.
        const RaySetUp ray(from, to);
        m_rayDirectionInverse = ray.inverse;
        for (int i = 0; i < 3; ++i) m_signs[i] = ray.signs[i];
        m_lambda_max = ray.lambdaMax;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if ((proxy->m_collisionFilterGroup & kSolidGroups) == 0) return true;
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == ignored_) return true;
        forEachColliderShape(object, [&](int child, const btCollisionShape* shape, const btTransform& pose) {
            test(object, child, shape, pose);
        });
        return true;
    }

private:
    void test(const btCollisionObject* object, int child, const btCollisionShape* shape, const btTransform& pose) {
        ColliderEntry* entry = colliderAt(object, child);
        if (!entry || !entry->isLive()) return;
        btScalar fraction;
        btVector3 normal;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            if (!boxRayHit(*static_cast<const btBoxShape*>(shape), pose, from_, to_, fraction, normal)) return;
        } else {
            if (containsPoint(entry->shape, pose.invXform(from_))) return;
            ShapeRayHit hit(pose);
            hit.m_closestHitFraction = out_.fraction;
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from_),
                                            btTransform(btQuaternion::getIdentity(), to_),
                                            const_cast<btCollisionObject*>(object), shape, pose, hit);
            if (!hit.hasHit()) return;
            fraction = hit.m_closestHitFraction;
            normal = hit.normal;
        }
        if (fraction >= out_.fraction) return;
        out_.fraction = fraction;
        out_.normal = normal;
        out_.collider = entry;
        out_.object = object;
    }

    btVector3 from_;
    btVector3 to_;
    const btCollisionObject* ignored_;
    RayResult& out_;
};

// The next float up from a fraction in [0, 1].
btScalar justAbove(btScalar fraction) { return std::bit_cast<btScalar>(std::bit_cast<std::uint32_t>(fraction) + 1); }

// Bullet's ray test of a triangle mesh through its index, reporting as rayTestSingle does to
// ShapeRayHit: the normal turned into the world, the fraction handed back.
class MeshRayHit : public btTriangleRaycastCallback {
public:
    MeshRayHit(const btVector3& from, const btVector3& to, unsigned int flags, const btTransform& pose)
        : btTriangleRaycastCallback(from, to, flags), pose_(pose) {}
    btScalar reportHit(const btVector3& normalLocal, btScalar fraction, int, int) override {
        normal = pose_.getBasis() * normalLocal;
        hit = true;
        return fraction;
    }
    btVector3 normal;
    bool hit = false;

private:
    const btTransform& pose_;
};

// SolidRayTest's collider tests for the objects the grids find, in whatever order they come:
// the closest fraction wins, and `tie` says when two colliders reached the closest at the same
// fraction (the broadphase's order would pick between them). Boxes and indexed triangle meshes
// only; `unsupported` says another shape was met.
class IndexedRayTest {
public:
    IndexedRayTest(const btVector3& from, const btVector3& to, const btCollisionObject* ignored, RayResult& out)
        : from_(from), to_(to), ignored_(ignored), out_(out), ray_(from, to), noZero_(noZero(from) && noZero(to)) {}

    // The walk's filter and its test of the object's box, then the object's colliders.
    void visit(const ProxyGrid::Entry& entry) {
        if ((entry.group & kSolidGroups) == 0 || entry.object == ignored_) return;
        btScalar tmin = 1.f;
        if (!btRayAabb2(from_, ray_.inverse, ray_.signs, entry.bounds, tmin, 0.f, ray_.lambdaMax)) return;
        const btCollisionObject* object = entry.object;
        forEachColliderShape(object, [&](int child, const btCollisionShape* shape, const btTransform& pose) {
            test(object, child, shape, pose);
        });
    }

    bool tie = false;
    bool unsupported = false;

private:
    void test(const btCollisionObject* object, int child, const btCollisionShape* shape, const btTransform& pose) {
        ColliderEntry* entry = colliderAt(object, child);
        if (!entry || !entry->isLive()) return;
        btScalar fraction;
        btVector3 normal;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            if (!boxRayHit(*static_cast<const btBoxShape*>(shape), pose, from_, to_, fraction, normal)) return;
        } else if (shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE && entry->shape.rayIndex) {
            // As rayTestSingle casts a triangle mesh (which contains no point). The threshold lets
            // a hit at the closest fraction so far through, so that a tie is seen.
            constexpr unsigned int flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            // A mesh placed at the identity sees the very ray, and so its set-up.
            const bool inPlace = noZero_ && isIdentity(pose);
            btVector3 from = from_, to = to_;
            if (!inPlace) {
                const btTransform toLocal = pose.inverse();
                from = toLocal * from_;
                to = toLocal * to_;
            }
            MeshRayHit hit(from, to, flags, pose);
            hit.m_hitFraction = justAbove(out_.fraction);
            if (inPlace) entry->shape.rayIndex->performRaycast(hit, hit.m_from, hit.m_to, ray_);
            else entry->shape.rayIndex->performRaycast(hit, hit.m_from, hit.m_to);
            if (!hit.hit) return;
            fraction = hit.m_hitFraction;
            normal = hit.normal;
        } else {
            unsupported = true;
            return;
        }
        // The walk's rule: nothing at or beyond the end, and the first of equals wins.
        if (fraction >= 1 || fraction > out_.fraction) return;
        if (fraction == out_.fraction) {
            tie = true;
            return;
        }
        tie = false;
        out_.fraction = fraction;
        out_.normal = normal;
        out_.collider = entry;
        out_.object = object;
    }

    btVector3 from_;
    btVector3 to_;
    const btCollisionObject* ignored_;
    RayResult& out_;
    RaySetUp ray_;
    bool noZero_;
};

bool finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

bool finish(const btVector3& from, const btVector3& to, RayResult& out) {
    if (!out.collider) return false;
    out.point = from.lerp(to, out.fraction);
    out.normal.safeNormalize();
    return true;
}

}  // namespace

bool castSolidRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, const btCollisionObject* ignored,
                  RayResult& out) {
    out = RayResult{};
    SolidRayTest test(from, to, ignored, out);
    world.getBroadphase()->rayTest(from, to, test);
    return finish(from, to, out);
}

void SolidRays::refresh() {
    if (objectsStale_) {
        staticObjects_.clear();
        bodyObjects_.clear();
        const btCollisionObjectArray& objects = world_.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            const btBroadphaseProxy* proxy = objects[i]->getBroadphaseHandle();
            if (!proxy) continue;
            if (proxy->m_collisionFilterGroup & kStaticGroup) staticObjects_.push_back(objects[i]);
            else if (proxy->m_collisionFilterGroup & kSolidGroups) bodyObjects_.push_back(objects[i]);
        }
        statics_.build(staticObjects_);
        objectsStale_ = false;
        bodiesStale_ = true;
    }
    if (bodiesStale_) {
        bodies_.build(bodyObjects_);
        bodiesStale_ = false;
    }
}

bool SolidRays::cast(const btVector3& from, const btVector3& to, const btCollisionObject* ignored, RayResult& out) {
    if (!kRoundsAsBullet || !finite(from) || !finite(to) || !((to - from).length2() >= SIMD_EPSILON * SIMD_EPSILON))
        return castSolidRay(world_, from, to, ignored, out);
    refresh();
    out = RayResult{};
    IndexedRayTest test(from, to, ignored, out);
    btVector3 low = from, high = from;
    low.setMin(to);
    high.setMax(to);
    auto visit = [&](const ProxyGrid::Entry& entry) { test.visit(entry); };
    const btScalar largest = std::max(ProxyGrid::largestOf(from), ProxyGrid::largestOf(to));
    if (!statics_.forEachNear(low, high, largest, visit) || !bodies_.forEachNear(low, high, largest, visit) ||
        test.tie || test.unsupported)
        return castSolidRay(world_, from, to, ignored, out);
    return finish(from, to, out);
}

}  // namespace engine::physics_detail
