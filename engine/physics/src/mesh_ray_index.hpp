#pragma once
// A faster road to Bullet's own ray test against a triangle mesh: the leaves of the mesh's
// quantized tree in a grid over its two widest axes, found by a ray's quantized box. Each leaf
// found goes through the same leaf test as Bullet's tree walk (quantized boxes, then the slab test
// on the unquantized box), and those that pass go to Bullet's own triangle test in the order of
// the tree walk. So the triangles tested, the arithmetic and the tie rule are Bullet's: a callback
// ends with the very hit Bullet's performRaycast gives it, at a few cells' cost instead of a walk.

#include <vector>

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

// Whether this build's copies of Bullet's inline arithmetic (box tests, quantizing, transforms)
// round as the library's do. Where the compiler may fuse a multiply and an add, it may do so in
// one and not the other: there the indexes hand every ray to Bullet's own walks.
#if defined(__FP_FAST_FMAF) || defined(__FP_FAST_FMA) || defined(__FMA__)
inline constexpr bool kRoundsAsBullet = false;
#else
inline constexpr bool kRoundsAsBullet = true;
#endif

// Bullet's set-up of a ray from `from` to `to` for its tree walks: the inverse of the unit
// direction (a large number for a zero component), its signs and the ray's length along it.
struct RaySetUp {
    btVector3 inverse;
    unsigned int signs[3];
    btScalar lambdaMax;

    RaySetUp(const btVector3& from, const btVector3& to) {
        const btVector3 direction = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            inverse[i] = direction[i] == 0 ? BT_LARGE_FLOAT : 1 / direction[i];
            signs[i] = inverse[i] < 0;
        }
        lambdaMax = direction.dot(to - from);
    }
};

class MeshRayIndex {
public:
    // Indexes `shape` (which must outlive the index). False when its tree or data are of a kind
    // this index does not read (not quantized, not float vertices with int indices).
    [[nodiscard]] bool build(btBvhTriangleMeshShape& shape);

    // What shape.performRaycast(&callback, from, to) does, with `from` and `to` in the mesh's
    // frame: the same triangles reach callback.processTriangle in the same order.
    void performRaycast(btTriangleCallback& callback, const btVector3& from, const btVector3& to);
    // The same with the ray's set-up worked out already: RaySetUp(from, to), for finite `from` and
    // `to` at least SIMD_EPSILON apart.
    void performRaycast(btTriangleCallback& callback, const btVector3& from, const btVector3& to, const RaySetUp& ray);

private:
    struct Part {
        const unsigned char* vertices = nullptr;
        int vertexStride = 0;
        const unsigned char* indices = nullptr;
        int indexStride = 0;
        bool shortIndices = false;
    };

    // One leaf of the tree, in the walk's order.
    struct Leaf {
        unsigned short quantizedMin[3];
        unsigned short quantizedMax[3];
        int partId;
        int triangleIndex;
        btVector3 bounds[2];    // the quantized box, unquantized
        btVector3 triangle[3];  // its corners, as Bullet reads them from the mesh
        double reach;           // how far from the triangle a point may be and still hit it, at most
        bool outlined;          // whether edges holds the triangle's outline in the grid's axes
        double edges[3][3];
    };

    void triangleOf(int partId, int triangleIndex, btVector3 triangle[3]) const;
    void outlineOf(Leaf& leaf) const;
    static bool outOfReach(const Leaf& leaf, const double low[2], const double high[2]);

    btBvhTriangleMeshShape* shape_ = nullptr;
    btQuantizedBvh* tree_ = nullptr;
    std::vector<Part> parts_;
    btVector3 scaling_{1, 1, 1};
    std::vector<Leaf> leaves_;
    int axes_[2] = {0, 2};
    int shifts_[2] = {0, 0};
    int cells_[2] = {1, 1};
    std::vector<int> cellStart_;   // per cell, where its leaves begin in cellLeaves_
    std::vector<int> cellLeaves_;  // indices into leaves_, ascending within a cell
    std::vector<int> found_;       // a query's nodes, kept for its capacity
};

}  // namespace engine::physics_detail
