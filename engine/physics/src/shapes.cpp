/*
 * Turns a collider component into a Bullet shape with the object's scale multiplied into its
 * geometry. buildShape clears the target, then picks a box, hull or triangle mesh builder by the
 * collider's type and convexity. The builder leaves in ShapeData the shape and the data it points
 * into or is tested with later, and containsPoint answers from that same data.
 */
#include "shapes.hpp"

#include <algorithm>
#include <cmath>

#include <LinearMath/btGeometryUtil.h>

#include "bullet_math.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/mesh_collider.hpp"

namespace engine::physics_detail {

namespace {

constexpr btScalar kBoxMargin = 0.04f;
constexpr btScalar kHullMargin = 0.02f;

void buildBox(const BoxCollider& box, Vector3 scale, ShapeData& out) {
    // A mirrored scale makes negative products, so abs keeps the half extents positive. A side of
    // 0.1 gives a half extent of 0.05, and the margin below then drops from 0.04 to 0.025.
    btVector3 half = toBullet(Vector3::abs(Vector3::scale(box.size(), scale)) * 0.5f);
    auto shape = std::make_unique<btBoxShape>(half);
    // The margin lies inside the box; keep it from eating thin boxes.
    shape->setMargin(std::min(kBoxMargin, half[half.minAxis()] * 0.5f));
    out.shape = std::move(shape);
    out.offset = Vector3::scale(box.center(), scale);
}

void buildHull(const CollisionMesh& mesh, Vector3 scale, ShapeData& out) {
    btAlignedObjectArray<btVector3> points;
    for (Vector3 v : mesh.vertices) points.push_back(toBullet(Vector3::scale(v, scale)));
    btGeometryUtil::getPlaneEquationsFromVertices(points, out.hullPlanes);
    // Bullet's margin lies outside a hull: build it from the hull moved in by the margin, so
    // that hull and margin together are the mesh's own size.
    btAlignedObjectArray<btVector3> inner = out.hullPlanes;
    // A point is inside a plane while n·p + d <= 0, so a larger d moves the face inward: a face at
    // x = 1 has d = -1, which becomes -0.98.
    for (int i = 0; i < inner.size(); ++i) inner[i][3] += kHullMargin;
    btAlignedObjectArray<btVector3> innerPoints;
    btGeometryUtil::getVerticesFromPlaneEquations(inner, innerPoints);
    // A hull thinner than the margins vanishes when moved in. Fewer than four points span no
    // volume, so the mesh's own points are used with no margin.
    const bool shrunk = innerPoints.size() >= 4;
    const btAlignedObjectArray<btVector3>& used = shrunk ? innerPoints : points;
    auto hull = std::make_unique<btConvexHullShape>();
    for (int i = 0; i < used.size(); ++i) hull->addPoint(used[i], false);
    hull->recalcLocalAabb();
    hull->setMargin(shrunk ? kHullMargin : 0);
    out.shape = std::move(hull);
}

void buildTriangleMesh(const CollisionMesh& mesh, Vector3 scale, ShapeData& out) {
    out.vertices.reserve(mesh.vertices.size() * 3);
    for (Vector3 v : mesh.vertices) {
        Vector3 p = Vector3::scale(v, scale);
        out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
    }
    out.indices = mesh.triangles;
    // The array keeps raw pointers into both vectors, so neither may grow or be reassigned while
    // the shape lives.
    out.triangles = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(out.indices.size() / 3), out.indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(mesh.vertices.size()), out.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(out.triangles.get(), true);
    auto index = std::make_unique<MeshRayIndex>();
    if (index->build(*shape)) out.rayIndex = std::move(index);
    out.shape = std::move(shape);
}

}  // namespace

void ShapeData::clear() {
    // Users go before what they use: the shape refers to the triangle array, which points into the
    // vectors.
    rayIndex.reset();
    shape.reset();
    triangles.reset();
    vertices.clear();
    indices.clear();
    hullPlanes.clear();
    offset = {};
}

bool buildShape(const ShapeCollider& collider, Vector3 scale, bool convexOnly, ShapeData& out) {
    out.clear();
    out.scale = scale;
    if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
        buildBox(*box, scale, out);
    } else if (auto* meshCollider = dynamic_cast<const MeshCollider*>(&collider)) {
        const auto& mesh = meshCollider->mesh();
        if (!mesh || mesh->vertices.empty()) return false;
        if (meshCollider->convex() || convexOnly) buildHull(*mesh, scale, out);
        else if (mesh->triangles.size() >= 3) buildTriangleMesh(*mesh, scale, out);
        else return false;
    } else {
        return false;
    }
    return true;
}

bool containsPoint(const ShapeData& shape, const btVector3& local) {
    // Bullet's isInside measures from the extents without the margin; passing the margin as
    // tolerance restores the full box.
    if (auto* box = dynamic_cast<const btBoxShape*>(shape.shape.get())) return box->isInside(local, box->getMargin());
    if (shape.hullPlanes.size() > 0) return btGeometryUtil::isPointInsidePlanes(shape.hullPlanes, local, 0);
    return false;
}

}  // namespace engine::physics_detail
