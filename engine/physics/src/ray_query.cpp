#include "ray_query.hpp"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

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
        btVector3 direction = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = direction[i] == 0 ? BT_LARGE_FLOAT : 1 / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = direction.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if ((proxy->m_collisionFilterGroup & kSolidGroups) == 0) return true;
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == ignored_) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->isCompound()) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                test(object, i, compound->getChildShape(i),
                     object->getWorldTransform() * compound->getChildTransform(i));
        } else {
            test(object, -1, shape, object->getWorldTransform());
        }
        return true;
    }

private:
    void test(const btCollisionObject* object, int child, const btCollisionShape* shape, const btTransform& pose) {
        ColliderEntry* entry = colliderAt(object, child);
        if (!entry || !entry->isLive()) return;
        btScalar fraction;
        btVector3 normal;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            if (!segmentEntersBox(pose.invXform(from_), pose.getBasis().transpose() * (to_ - from_), half, fraction,
                                  normal))
                return;
            normal = pose.getBasis() * normal;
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

}  // namespace

bool castSolidRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, const btCollisionObject* ignored,
                  RayResult& out) {
    out = RayResult{};
    SolidRayTest test(from, to, ignored, out);
    world.getBroadphase()->rayTest(from, to, test);
    if (!out.collider) return false;
    out.point = from.lerp(to, out.fraction);
    out.normal.safeNormalize();
    return true;
}

}  // namespace engine::physics_detail
