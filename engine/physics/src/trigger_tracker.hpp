#pragma once
// Which colliders overlap which triggers, step by step. Bounding boxes alone lag and repeat, so an
// overlap is a contact point with penetration in this step's manifolds; an enter is an overlap
// that the step before did not have.

#include <vector>

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

struct ColliderEntry;

class TriggerTracker {
public:
    struct Pair {
        ColliderEntry* first;  // the lower id
        ColliderEntry* second;
    };

    // Reads the manifolds of the step just taken; `entered` gets the new overlaps in id order.
    void update(btDispatcher& dispatcher, std::vector<Pair>& entered);

private:
    struct Overlap {
        int firstId;
        int secondId;
        Pair pair;
    };
    std::vector<Overlap> previous_;
    std::vector<Overlap> current_;
};

}  // namespace engine::physics_detail
