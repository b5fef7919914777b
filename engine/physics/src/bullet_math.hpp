#pragma once
// Conversions between the engine's value types and Bullet's. Both use the same axes and the same
// quaternion convention, so values map one to one.

#include <btBulletDynamicsCommon.h>

#include "engine/core/math.hpp"
#include "engine/core/transform.hpp"

namespace engine::physics_detail {

inline btVector3 toBullet(Vector3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBullet(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3 fromBullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion fromBullet(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

inline btTransform makeTransform(Quaternion rotation, Vector3 position) {
    return btTransform(toBullet(rotation), toBullet(position));
}

// The world pose of a transform, scale left out.
inline btTransform worldPose(const Transform& t) { return makeTransform(t.rotation(), t.position()); }

}  // namespace engine::physics_detail
