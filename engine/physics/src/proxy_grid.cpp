#include "proxy_grid.hpp"

#include <algorithm>
#include <cmath>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace engine::physics_detail {

namespace {

constexpr btScalar kFirstCell = 8;    // metres
constexpr btScalar kWideCells = 16;   // an object wider than this many cells is visited always
constexpr int kMostCellsAlong = 512;  // the cells grow until the grid is at most this wide
constexpr int kMostQueryCells = 32;   // a longer ray's box is not looked up here
constexpr size_t kFewObjects = 8;     // this many or fewer are all visited by every query

const btDbvtVolume& boxOf(const btCollisionObject& object) {
    return static_cast<const btDbvtProxy*>(object.getBroadphaseHandle())->leaf->volume;
}

bool finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// The cell along one axis, clamped to the grid; `perCell` is 1 / the cell's size. Monotonic in `at`,
// which is all the grid needs of it.
int cellOf(btScalar at, btScalar origin, btScalar perCell, int cells) {
    const btScalar c = (at - origin) * perCell;
    if (!(c >= 0)) return 0;
    if (c >= static_cast<btScalar>(cells - 1)) return cells - 1;
    return static_cast<int>(c);  // truncation is the floor of a number at least 0
}

}  // namespace

void ProxyGrid::build(const std::vector<const btCollisionObject*>& objects) {
    entries_.resize(objects.size());
    const btVector3 zero(0, 0, 0);
    for (size_t i = 0; i < objects.size(); ++i) {
        const btDbvtVolume& box = boxOf(*objects[i]);
        // As the ray walk forms them from the tree's box.
        entries_[i] = {{box.Mins() - zero, box.Maxs() - zero},
                       objects[i],
                       objects[i]->getBroadphaseHandle()->m_collisionFilterGroup};
    }
    seen_.assign(objects.size(), 0);
    query_ = 0;
    largestCoordinate_ = 0;
    wide_.assign(objects.size(), 0);
    for (size_t i = 0; i < objects.size(); ++i) {
        const btDbvtVolume& box = boxOf(*objects[i]);
        if (!finite(box.Mins()) || !finite(box.Maxs())) continue;
        largestCoordinate_ = std::max({largestCoordinate_, largestOf(box.Mins()), largestOf(box.Maxs())});
    }
    cell_ = kFirstCell;
    // A few objects are quicker looked at one by one.
    const bool few = objects.size() <= kFewObjects;
    for (;;) {
        btScalar low[2] = {BT_LARGE_FLOAT, BT_LARGE_FLOAT};
        btScalar high[2] = {-BT_LARGE_FLOAT, -BT_LARGE_FLOAT};
        for (size_t i = 0; i < objects.size(); ++i) {
            const btDbvtVolume& box = boxOf(*objects[i]);
            const btVector3& a = box.Mins();
            const btVector3& b = box.Maxs();
            wide_[i] = few || !finite(a) || !finite(b) || !(a.x() <= b.x() && a.y() <= b.y() && a.z() <= b.z()) ||
                       b.x() - a.x() > kWideCells * cell_ || b.z() - a.z() > kWideCells * cell_;
            if (wide_[i]) continue;
            low[0] = std::min(low[0], a.x());
            low[1] = std::min(low[1], a.z());
            high[0] = std::max(high[0], b.x());
            high[1] = std::max(high[1], b.z());
        }
        if (low[0] > high[0]) {
            originX_ = originZ_ = 0;
            cellsX_ = cellsZ_ = 1;
            break;
        }
        const btScalar alongX = std::floor((high[0] - low[0]) / cell_) + 1;
        const btScalar alongZ = std::floor((high[1] - low[1]) / cell_) + 1;
        if (alongX > kMostCellsAlong || alongZ > kMostCellsAlong) {
            cell_ *= 2;
            continue;
        }
        originX_ = low[0];
        originZ_ = low[1];
        cellsX_ = static_cast<int>(alongX);
        cellsZ_ = static_cast<int>(alongZ);
        break;
    }

    perCell_ = 1 / cell_;
    everywhere_.clear();
    cellStart_.assign(static_cast<size_t>(cellsX_ * cellsZ_ + 1), 0);
    auto forCells = [&](const btDbvtVolume& box, auto&& action) {
        const int x1 = cellOf(box.Maxs().x(), originX_, perCell_, cellsX_);
        const int z1 = cellOf(box.Maxs().z(), originZ_, perCell_, cellsZ_);
        for (int x = cellOf(box.Mins().x(), originX_, perCell_, cellsX_); x <= x1; ++x)
            for (int z = cellOf(box.Mins().z(), originZ_, perCell_, cellsZ_); z <= z1; ++z) action(x * cellsZ_ + z);
    };
    for (size_t i = 0; i < objects.size(); ++i) {
        if (wide_[i]) everywhere_.push_back(static_cast<int>(i));
        else forCells(boxOf(*objects[i]), [&](int cell) { ++cellStart_[static_cast<size_t>(cell) + 1]; });
    }
    for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
    cellObjects_.assign(static_cast<size_t>(cellStart_.back()), 0);
    fill_.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < objects.size(); ++i)
        if (!wide_[i])
            forCells(boxOf(*objects[i]), [&](int cell) {
                cellObjects_[static_cast<size_t>(fill_[static_cast<size_t>(cell)]++)] = static_cast<int>(i);
            });
}

bool ProxyGrid::cellRange(const btVector3& wideLow, const btVector3& wideHigh, int range[4]) const {
    const btScalar x0 = wideLow.x(), x1 = wideHigh.x();
    const btScalar z0 = wideLow.z(), z1 = wideHigh.z();
    // A box beyond the grid's edge looks at the edge's cells: more to test, never less.
    if (cellStart_.back() == 0) {
        range[0] = range[2] = 0;
        range[1] = range[3] = -1;
        return true;
    }
    range[0] = cellOf(x0, originX_, perCell_, cellsX_);
    range[1] = cellOf(x1, originX_, perCell_, cellsX_);
    range[2] = cellOf(z0, originZ_, perCell_, cellsZ_);
    range[3] = cellOf(z1, originZ_, perCell_, cellsZ_);
    return (range[1] - range[0] + 1) * (range[3] - range[2] + 1) <= kMostQueryCells;
}

}  // namespace engine::physics_detail
