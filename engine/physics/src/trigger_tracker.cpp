/*
 * Reduces the dispatcher's contact manifolds to a sorted list of overlapping collider pairs and
 * reports those that the previous update did not have. The list of one update is the memory of the
 * next, so update has to run once after each step.
 */
#include "trigger_tracker.hpp"

#include <algorithm>
#include <utility>

#include "world_records.hpp"

namespace engine::physics_detail {

namespace {

int groupOf(const btCollisionObject* object) { return object->getBroadphaseHandle()->m_collisionFilterGroup; }

bool before(int a1, int a2, int b1, int b2) { return a1 != b1 ? a1 < b1 : a2 < b2; }

}  // namespace

void TriggerTracker::update(btDispatcher& dispatcher, std::vector<Pair>& entered) {
    current_.clear();
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        if (((groupOf(a) | groupOf(b)) & kTriggerGroups) == 0) continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // Bullet also keeps points that are merely close; only a negative distance is
            // penetration.
            if (point.getDistance() >= 0) continue;
            ColliderEntry* ca = colliderAt(a, point.m_index0);
            ColliderEntry* cb = colliderAt(b, point.m_index1);
            if (!ca || !cb || ca == cb || (ca->body && ca->body == cb->body)) break;
            // With the lower id first, a pair has one key whichever object Bullet lists first: 7
            // and 3 become (3, 7).
            if (ca->id > cb->id) std::swap(ca, cb);
            current_.push_back({ca->id, cb->id, {ca, cb}});
            break;
        }
    }
    std::sort(current_.begin(), current_.end(),
              [](const Overlap& x, const Overlap& y) { return before(x.firstId, x.secondId, y.firstId, y.secondId); });
    current_.erase(std::unique(current_.begin(), current_.end(),
                               [](const Overlap& x, const Overlap& y) {
                                   return x.firstId == y.firstId && x.secondId == y.secondId;
                               }),
                   current_.end());

    entered.clear();
    // Both lists are sorted, so one forward pass is enough. With (1,2), (3,4) before and (1,2),
    // (2,5) now, only (2,5) is entered.
    auto old = previous_.begin();
    for (const Overlap& now : current_) {
        while (old != previous_.end() && before(old->firstId, old->secondId, now.firstId, now.secondId)) ++old;
        bool known = old != previous_.end() && old->firstId == now.firstId && old->secondId == now.secondId;
        if (!known) entered.push_back(now.pair);
    }
    std::swap(previous_, current_);
}

}  // namespace engine::physics_detail
