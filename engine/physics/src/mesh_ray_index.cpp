#include "mesh_ray_index.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>

namespace engine::physics_detail {

namespace {

// A ray whose box covers more cells than this walks Bullet's tree instead.
constexpr int kMaxQueryCells = 16;

bool finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

}  // namespace

bool MeshRayIndex::build(btBvhTriangleMeshShape& shape) {
    btOptimizedBvh* tree = shape.getOptimizedBvh();
    if (!tree || !tree->isQuantized()) return false;
    btStridingMeshInterface* mesh = shape.getMeshInterface();
    QuantizedNodeArray& nodes = tree->getQuantizedNodeArray();
    if (nodes.size() == 0) return false;
    // The walk covers the root's subtree: its escape index is the size of the whole tree.
    const int nodeCount = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    if (nodeCount <= 0 || nodeCount > nodes.size()) return false;

    std::vector<Part> parts(static_cast<size_t>(mesh->getNumSubParts()));
    for (int p = 0; p < mesh->getNumSubParts(); ++p) {
        const unsigned char* vertexBase;
        int vertexCount, stride, indexStride, faceCount;
        PHY_ScalarType type, indexType;
        const unsigned char* indexBase;
        mesh->getLockedReadOnlyVertexIndexBase(&vertexBase, vertexCount, type, stride, &indexBase, indexStride,
                                               faceCount, indexType, p);
        mesh->unLockReadOnlyVertexBase(p);
        if (type != PHY_FLOAT || (indexType != PHY_INTEGER && indexType != PHY_SHORT)) return false;
        parts[static_cast<size_t>(p)] = {vertexBase, stride, indexBase, indexStride, indexType == PHY_SHORT};
    }

    shape_ = &shape;
    tree_ = tree;
    parts_ = std::move(parts);
    scaling_ = mesh->getScaling();

    // The grid lies over the two axes along which the mesh is widest, in the tree's quantized
    // coordinates; its cells about square, as small as a budget per leaf allows.
    const unsigned short lowest[3] = {0, 0, 0};
    const unsigned short highest[3] = {0xffff, 0xffff, 0xffff};
    const btVector3 origin = tree->unQuantize(lowest);
    const btVector3 quantum = (tree->unQuantize(highest) - origin) / btScalar(0xffff);  // metres per unit
    const int narrow = quantum.minAxis();
    axes_[0] = narrow == 0 ? 1 : 0;
    axes_[1] = narrow == 2 ? 1 : 2;
    // Each leaf's boxes as the walk tests them and its triangle as Bullet reads it, worked out
    // once: the same values every time.
    leaves_.clear();
    for (int i = 0; i < nodeCount; ++i) {
        const btQuantizedBvhNode& n = nodes[i];
        if (!n.isLeafNode()) continue;
        Leaf leaf;
        for (int a = 0; a < 3; ++a) {
            leaf.quantizedMin[a] = n.m_quantizedAabbMin[a];
            leaf.quantizedMax[a] = n.m_quantizedAabbMax[a];
        }
        leaf.bounds[0] = tree->unQuantize(n.m_quantizedAabbMin);
        leaf.bounds[1] = tree->unQuantize(n.m_quantizedAabbMax);
        leaf.partId = n.getPartId();
        leaf.triangleIndex = n.getTriangleIndex();
        triangleOf(leaf.partId, leaf.triangleIndex, leaf.triangle);
        outlineOf(leaf);
        leaves_.push_back(leaf);
    }
    const long leaves = static_cast<long>(leaves_.size());
    const long cellBudget = 64 * leaves + 4096;
    const long entryBudget = 128 * leaves + 65536;
    shifts_[0] = shifts_[1] = 0;
    auto cellsAlong = [&](int a) { return (0xffff >> shifts_[a]) + 1; };
    auto coarsen = [&] {
        const double size0 = std::ldexp(static_cast<double>(quantum[axes_[0]]), shifts_[0]);
        const double size1 = std::ldexp(static_cast<double>(quantum[axes_[1]]), shifts_[1]);
        ++shifts_[size0 <= size1 && shifts_[0] < 16 ? 0 : 1];
    };
    while (static_cast<long>(cellsAlong(0)) * cellsAlong(1) > cellBudget) coarsen();

    // Each leaf goes into the cells its triangle comes within reach of.
    auto forCells = [&](const Leaf& leaf, auto&& action) {
        const btVector3* corner = leaf.triangle;
        double p[3][2];
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 2; ++a) p[k][a] = corner[k][axes_[a]];
        const double reach = leaf.reach;
        double lo[2], hi[2], margin[2];
        int first[2], last[2];
        for (int a = 0; a < 2; ++a) {
            const double q = quantum[axes_[a]], o = origin[axes_[a]];
            margin[a] = reach + 2 * q;
            lo[a] = std::min({p[0][a], p[1][a], p[2][a]}) - margin[a];
            hi[a] = std::max({p[0][a], p[1][a], p[2][a]}) + margin[a];
            auto cellAt = [&](double x) {
                const double v = std::clamp(std::floor((x - o) / q), 0.0, 65535.0);
                return static_cast<int>(v) >> shifts_[a];
            };
            first[a] = cellAt(lo[a]);
            last[a] = cellAt(hi[a]);
        }
        // The cell (u, v), widened by the margin, lies wholly beyond edge k, on the side away from
        // the third corner. In a row (u fixed) the edge's test falls monotonically along v (the
        // cell's bounds only grow with v), so the cells it keeps are one end of the row: a row's
        // cells are one run, found by bisection with this very test rather than cell by cell.
        struct Edge {
            const double* a;
            double sx, sy;
        };
        Edge edges[3];
        int edgeCount = 0;
        // Past the float range nothing is monotonic: such a triangle goes into all its box's cells.
        const bool finiteBox =
            std::isfinite(lo[0]) && std::isfinite(hi[0]) && std::isfinite(lo[1]) && std::isfinite(hi[1]);
        for (int k = 0; k < 3 && finiteBox; ++k) {
            const double* a = p[k];
            const double* b = p[(k + 1) % 3];
            const double* c = p[(k + 2) % 3];
            const double nx = b[1] - a[1], ny = a[0] - b[0];
            if (nx == 0 && ny == 0) continue;
            const double side = nx * (c[0] - a[0]) + ny * (c[1] - a[1]);
            if (side == 0) continue;
            edges[edgeCount++] = {a, side > 0 ? nx : -nx, side > 0 ? ny : -ny};
        }
        // A cell's low (end 0) or high (end 1) bound, widened by the margin; cell << shift is the
        // exact ldexp(cell, shift).
        auto bound = [&](int a, int cell, int end) {
            const double q = quantum[axes_[a]], o = origin[axes_[a]];
            const double at = static_cast<double>(static_cast<long>(cell + end) << shifts_[a]);
            return end == 0 ? o + at * q - margin[a] : o + at * q + margin[a];
        };
        for (int u = first[0]; u <= last[0]; ++u) {
            const double box0[2] = {bound(0, u, 0), bound(0, u, 1)};
            int low = first[1], high = last[1];
            for (int k = 0; k < edgeCount && low <= high; ++k) {
                const Edge& e = edges[k];
                const double across = std::max(e.sx * (box0[0] - e.a[0]), e.sx * (box0[1] - e.a[0]));
                auto apart = [&](int v) {
                    const double farthest =
                        across + std::max(e.sy * (bound(1, v, 0) - e.a[1]), e.sy * (bound(1, v, 1) - e.a[1]));
                    return farthest < 0;
                };
                if (e.sy > 0) {  // kept from the first cell it does not set apart on
                    int from = low, to = high + 1;
                    while (from < to) {
                        const int mid = from + (to - from) / 2;
                        if (apart(mid)) from = mid + 1;
                        else to = mid;
                    }
                    low = from;
                } else if (e.sy < 0) {  // kept up to the last cell it does not set apart
                    int from = low - 1, to = high;
                    while (from < to) {
                        const int mid = to - (to - from) / 2;
                        if (apart(mid)) to = mid - 1;
                        else from = mid;
                    }
                    high = to;
                } else if (apart(low)) {  // the same all along the row
                    high = low - 1;
                }
            }
            for (int v = low; v <= high; ++v) action(u * cells_[1] + v);
        }
    };
    // Counting sort of the leaves into their cells, in the walk's order; coarser cells while the
    // lists grow too long.
    for (;;) {
        for (int a = 0; a < 2; ++a) cells_[a] = cellsAlong(a);
        cellStart_.assign(static_cast<size_t>(cells_[0] * cells_[1] + 1), 0);
        for (const Leaf& leaf : leaves_) forCells(leaf, [&](int cell) { ++cellStart_[static_cast<size_t>(cell) + 1]; });
        for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
        if (cellStart_.back() <= entryBudget || (shifts_[0] >= 16 && shifts_[1] >= 16)) break;
        coarsen();
    }
    cellLeaves_.assign(static_cast<size_t>(cellStart_.back()), 0);
    std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < leaves_.size(); ++i)
        forCells(leaves_[i], [&](int cell) {
            cellLeaves_[static_cast<size_t>(fill[static_cast<size_t>(cell)]++)] = static_cast<int>(i);
        });
    return true;
}

void MeshRayIndex::performRaycast(btTriangleCallback& callback, const btVector3& from, const btVector3& to) {
    if (!kRoundsAsBullet || !finite(from) || !finite(to) || !((to - from).length2() >= SIMD_EPSILON * SIMD_EPSILON)) {
        shape_->performRaycast(&callback, from, to);
        return;
    }
    performRaycast(callback, from, to, RaySetUp(from, to));
}

void MeshRayIndex::performRaycast(btTriangleCallback& callback, const btVector3& from, const btVector3& to,
                                  const RaySetUp& ray) {
    // Bullet's ray set-up for its tree walk.
    const btVector3& direction = ray.inverse;
    const unsigned int* sign = ray.signs;
    const btScalar lambdaMax = ray.lambdaMax;
    const btVector3 zero(0, 0, 0);
    btVector3 boxMin = from;
    btVector3 boxMax = from;
    boxMin.setMin(to);
    boxMax.setMax(to);
    boxMin += zero;
    boxMax += zero;
    unsigned short queryMin[3];
    unsigned short queryMax[3];
    tree_->quantizeWithClamp(queryMin, boxMin, 0);
    tree_->quantizeWithClamp(queryMax, boxMax, 1);

    // The leaves in the cells the quantized box covers: every leaf whose quantized box meets the
    // query's shares a quantized coordinate, so a cell, with it on both axes.
    const int u0 = queryMin[axes_[0]] >> shifts_[0], u1 = queryMax[axes_[0]] >> shifts_[0];
    const int v0 = queryMin[axes_[1]] >> shifts_[1], v1 = queryMax[axes_[1]] >> shifts_[1];
    if ((u1 - u0 + 1) * (v1 - v0 + 1) > kMaxQueryCells) {
        shape_->performRaycast(&callback, from, to);
        return;
    }
    const int* first;
    const int* last;
    if (u0 == u1 && v0 == v1) {
        const size_t cell = static_cast<size_t>(u0 * cells_[1] + v0);
        first = cellLeaves_.data() + cellStart_[cell];
        last = cellLeaves_.data() + cellStart_[cell + 1];
    } else {
        found_.clear();
        for (int u = u0; u <= u1; ++u)
            for (int v = v0; v <= v1; ++v) {
                const size_t cell = static_cast<size_t>(u * cells_[1] + v);
                found_.insert(found_.end(), cellLeaves_.begin() + cellStart_[cell],
                              cellLeaves_.begin() + cellStart_[cell + 1]);
            }
        std::sort(found_.begin(), found_.end());
        found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
        first = found_.data();
        last = found_.data() + found_.size();
    }

    // Bullet's leaf test, then its triangle test, in the walk's order; first, cheaper, a look at
    // whether the ray comes within reach of the triangle at all.
    double segmentLow[2], segmentHigh[2];
    for (int a = 0; a < 2; ++a) {
        segmentLow[a] = std::min(from[axes_[a]], to[axes_[a]]);
        segmentHigh[a] = std::max(from[axes_[a]], to[axes_[a]]);
    }
    for (const int* i = first; i != last; ++i) {
        Leaf& leaf = leaves_[static_cast<size_t>(*i)];
        if (leaf.outlined && outOfReach(leaf, segmentLow, segmentHigh)) continue;
        if (!testQuantizedAabbAgainstQuantizedAabb(queryMin, queryMax, leaf.quantizedMin, leaf.quantizedMax)) continue;
        btVector3 bounds[2] = {leaf.bounds[0], leaf.bounds[1]};
        bounds[0] -= zero;
        bounds[1] -= zero;
        btScalar param = 1.0;
        if (!btRayAabb2(from, direction, sign, bounds, param, 0.0f, lambdaMax)) continue;
        callback.processTriangle(leaf.triangle, leaf.partId, leaf.triangleIndex);
    }
}

// Bullet's triangle test takes points up to a ten-thousandth of the triangle's size outside it
// (and its rounding errs by far less than a thousandth of the coordinates): no point of a ray
// farther than `reach` from the triangle hits it. The outline is the triangle's edges in the grid's
// axes, each a unit normal pointing in and an offset.
void MeshRayIndex::outlineOf(Leaf& leaf) const {
    double longest = 0, largest = 0;
    for (int k = 0; k < 3; ++k) {
        longest = std::max(longest, static_cast<double>((leaf.triangle[k] - leaf.triangle[(k + 1) % 3]).length()));
        for (int a = 0; a < 3; ++a) largest = std::max(largest, std::fabs(static_cast<double>(leaf.triangle[k][a])));
    }
    leaf.reach = 1e-2 + 1e-3 * longest + 1e-4 * largest;
    leaf.outlined = true;
    for (int k = 0; k < 3; ++k) {
        const btVector3& a = leaf.triangle[k];
        const btVector3& b = leaf.triangle[(k + 1) % 3];
        const btVector3& c = leaf.triangle[(k + 2) % 3];
        double nx = static_cast<double>(b[axes_[1]]) - a[axes_[1]];
        double ny = static_cast<double>(a[axes_[0]]) - b[axes_[0]];
        const double length = std::hypot(nx, ny);
        const double side = nx * (static_cast<double>(c[axes_[0]]) - a[axes_[0]]) +
                            ny * (static_cast<double>(c[axes_[1]]) - a[axes_[1]]);
        // Seen edge-on (or with an edge of no length) the outline says nothing.
        if (!(length > 1e-6 * (1 + largest)) || !(std::fabs(side) > 1e-6 * length * (1 + longest))) {
            leaf.outlined = false;
            return;
        }
        if (side < 0) nx = -nx, ny = -ny;
        leaf.edges[k][0] = nx / length;
        leaf.edges[k][1] = ny / length;
        leaf.edges[k][2] = leaf.edges[k][0] * a[axes_[0]] + leaf.edges[k][1] * a[axes_[1]];
    }
}

// Whether the box [low, high] in the grid's axes lies wholly beyond one of the triangle's edges by
// more than its reach.
bool MeshRayIndex::outOfReach(const Leaf& leaf, const double low[2], const double high[2]) {
    for (const auto& edge : leaf.edges) {
        const double farthest =
            std::max(edge[0] * low[0], edge[0] * high[0]) + std::max(edge[1] * low[1], edge[1] * high[1]) - edge[2];
        if (farthest < -leaf.reach) return true;
    }
    return false;
}

// As Bullet's node callback reads a triangle: the last corner first, scaled.
void MeshRayIndex::triangleOf(int partId, int triangleIndex, btVector3 triangle[3]) const {
    const Part& part = parts_[static_cast<size_t>(partId)];
    const unsigned char* corners = part.indices + triangleIndex * part.indexStride;
    for (int j = 2; j >= 0; j--) {
        int index;
        if (part.shortIndices) {
            unsigned short value;
            std::memcpy(&value, corners + j * static_cast<int>(sizeof(unsigned short)), sizeof value);
            index = value;
        } else {
            unsigned int value;
            std::memcpy(&value, corners + j * static_cast<int>(sizeof(unsigned int)), sizeof value);
            index = static_cast<int>(value);
        }
        float xyz[3];
        std::memcpy(xyz, part.vertices + index * part.vertexStride, sizeof xyz);
        triangle[j] = btVector3(xyz[0] * scaling_.getX(), xyz[1] * scaling_.getY(), xyz[2] * scaling_.getZ());
    }
}

}  // namespace engine::physics_detail
