#pragma once
// Bit-for-bit equality, for results that must match Bullet's own exactly (not just closely).

#include <LinearMath/btScalar.h>
#include <LinearMath/btVector3.h>

#include <cstring>

namespace physicstest {

inline bool sameBits(btScalar a, btScalar b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool sameBits(const btVector3& a, const btVector3& b) {
    return sameBits(a.x(), b.x()) && sameBits(a.y(), b.y()) && sameBits(a.z(), b.z());
}

}  // namespace physicstest
