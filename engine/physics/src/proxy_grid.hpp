#pragma once
// Collision objects in a grid over x and z by their boxes in Bullet's broadphase tree, to find
// those a short ray may cross without walking the tree. Objects spanning many cells are kept in a
// list of their own that every query visits. The boxes are read when the grid is built: build it
// again after any of the objects moved or was given a new box.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

class ProxyGrid {
public:
    // Every object must be in a world with a btDbvtBroadphase.
    void build(const std::vector<const btCollisionObject*>& objects);

    // An object with its broadphase box and filter group as they were at the build.
    struct Entry {
        btVector3 bounds[2];  // the box's corners, as Bullet's ray walk takes them
        const btCollisionObject* object;
        int group;
    };

    // The largest coordinate's magnitude, as forEachNear takes it.
    static btScalar largestOf(const btVector3& v) {
        return std::max(std::max(btFabs(v.x()), btFabs(v.y())), btFabs(v.z()));
    }

    // Calls visit(entry) once for each object whose box may meet the box [low, high], then
    // returns true; false, having visited nothing, when that box covers too many cells.
    // `largest` is the larger of largestOf(low) and largestOf(high).
    template <class Visit>
    bool forEachNear(const btVector3& low, const btVector3& high, btScalar largest, Visit&& visit);

private:
    bool cellRange(const btVector3& wideLow, const btVector3& wideHigh, int range[4]) const;
    // Whether the entry's box lies wholly apart from the widened box on some axis. False for a
    // box with a coordinate that is not a number.
    static bool apart(const Entry& e, const btVector3& wideLow, const btVector3& wideHigh) {
        return e.bounds[1].x() < wideLow.x() || e.bounds[0].x() > wideHigh.x() || e.bounds[1].y() < wideLow.y() ||
               e.bounds[0].y() > wideHigh.y() || e.bounds[1].z() < wideLow.z() || e.bounds[0].z() > wideHigh.z();
    }

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> seen_;  // per object, the last query that visited it
    std::uint32_t query_ = 0;
    std::vector<int> everywhere_;  // objects visited by every query
    std::vector<int> cellStart_;
    std::vector<int> cellObjects_;
    std::vector<char> wide_;  // build's working lists, kept for their capacity
    std::vector<int> fill_;
    btScalar cell_ = 8;
    btScalar perCell_ = btScalar(1) / 8;
    btScalar originX_ = 0;
    btScalar originZ_ = 0;
    int cellsX_ = 0;
    int cellsZ_ = 0;
    btScalar largestCoordinate_ = 0;
};

template <class Visit>
bool ProxyGrid::forEachNear(const btVector3& low, const btVector3& high, btScalar largest, Visit&& visit) {
    // Bullet's slab test is rounded, so a box it passes may miss the ray's exact box by a few
    // units in the last place of the coordinates involved: widen the query by far more than that.
    const btScalar slack = btScalar(1e-3) + btScalar(1e-5) * std::max(largestCoordinate_, largest);
    const btVector3 wideLow(low.x() - slack, low.y() - slack, low.z() - slack);
    const btVector3 wideHigh(high.x() + slack, high.y() + slack, high.z() + slack);
    int range[4];
    if (!cellRange(wideLow, wideHigh, range)) return false;
    for (int i : everywhere_) {
        const Entry& e = entries_[static_cast<size_t>(i)];
        if (!apart(e, wideLow, wideHigh)) visit(e);
    }
    if (range[0] == range[1] && range[2] == range[3]) {  // one cell: each object there once
        const size_t cell = static_cast<size_t>(range[0] * cellsZ_ + range[2]);
        for (int k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
            const Entry& e = entries_[static_cast<size_t>(cellObjects_[static_cast<size_t>(k)])];
            if (!apart(e, wideLow, wideHigh)) visit(e);
        }
        return true;
    }
    if (++query_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    for (int x = range[0]; x <= range[1]; ++x)
        for (int z = range[2]; z <= range[3]; ++z) {
            const size_t cell = static_cast<size_t>(x * cellsZ_ + z);
            for (int k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
                const auto i = static_cast<size_t>(cellObjects_[static_cast<size_t>(k)]);
                if (seen_[i] == query_) continue;
                seen_[i] = query_;
                const Entry& e = entries_[i];
                if (!apart(e, wideLow, wideHigh)) visit(e);
            }
        }
    return true;
}

}  // namespace engine::physics_detail
