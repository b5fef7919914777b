#pragma once
// Collision objects in a grid over x and z by their boxes in Bullet's broadphase tree, to find
// those a short ray may cross without walking the tree. Objects spanning many cells are kept in a
// list of their own that every query visits. The boxes are read when the grid is built: build it
// again after any of the objects moved or was given a new box.

#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

class ProxyGrid {
public:
    // Every object must be in a world with a btDbvtBroadphase.
    void build(const std::vector<const btCollisionObject*>& objects);

    // Calls visit(object) once for each object whose box may meet the box [low, high], then
    // returns true; false, having visited nothing, when that box covers too many cells.
    template <class Visit>
    bool forEachNear(const btVector3& low, const btVector3& high, Visit&& visit);

private:
    bool cellRange(const btVector3& low, const btVector3& high, int range[4]) const;

    std::vector<const btCollisionObject*> objects_;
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
bool ProxyGrid::forEachNear(const btVector3& low, const btVector3& high, Visit&& visit) {
    int range[4];
    if (!cellRange(low, high, range)) return false;
    if (++query_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    for (int i : everywhere_) visit(objects_[static_cast<size_t>(i)]);
    for (int x = range[0]; x <= range[1]; ++x)
        for (int z = range[2]; z <= range[3]; ++z) {
            const size_t cell = static_cast<size_t>(x * cellsZ_ + z);
            for (int k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
                const auto i = static_cast<size_t>(cellObjects_[static_cast<size_t>(k)]);
                if (seen_[i] == query_) continue;
                seen_[i] = query_;
                visit(objects_[i]);
            }
        }
    return true;
}

}  // namespace engine::physics_detail
