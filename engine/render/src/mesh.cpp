/*
 * Holds a mesh's arrays and keeps its bounds and revision number in step with them. Vertices go in
 * first, because triangle indices are checked against the vertices present at that moment, and
 * normals are computed from both. Each accepted change of an array raises the revision;
 * recalculating the bounds alone does not.
 */
#include "engine/render/mesh.hpp"

#include <fmt/format.h>

#include "engine/core/log.hpp"

namespace engine {

void Mesh::setVertices(std::vector<Vector3> vertices) {
    vertices_ = std::move(vertices);
    recalculateBounds();
    ++revision_;
}

// All or nothing: a bad index or an incomplete triangle is logged, and the old triangles and
// revision stay.
bool Mesh::setTriangles(std::vector<int> triangles, Log* log) {
    const int count = static_cast<int>(vertices_.size());
    for (int index : triangles)
        if (index < 0 || index >= count) {
            logTo(log, LogType::Error,
                  fmt::format("Mesh \"{}\": triangle index {} is outside the {} vertices; triangles not set", name,
                              index, count));
            return false;
        }
    if (triangles.size() % 3 != 0) {
        logTo(log, LogType::Error,
              fmt::format("Mesh \"{}\": {} triangle indices are not a multiple of 3; triangles not set", name,
                          triangles.size()));
        return false;
    }
    triangles_ = std::move(triangles);
    ++revision_;
    return true;
}

void Mesh::setNormals(std::vector<Vector3> normals) {
    normals_ = std::move(normals);
    ++revision_;
}

void Mesh::setUV(std::vector<Vector2> uv) {
    uv_ = std::move(uv);
    ++revision_;
}

void Mesh::clear() {
    vertices_.clear();
    triangles_.clear();
    normals_.clear();
    uv_.clear();
    bounds_ = {};
    ++revision_;
}

void Mesh::recalculateNormals() {
    // Vertices shared by several triangles get a blended normal; those no triangle uses keep a
    // zero sum.
    std::vector<Vector3> sums(vertices_.size());
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        const auto a = static_cast<size_t>(triangles_[i]);
        const auto b = static_cast<size_t>(triangles_[i + 1]);
        const auto c = static_cast<size_t>(triangles_[i + 2]);
        // Clockwise front faces in a left-handed frame: (b - a) x (c - a) points out of the front.
        const Vector3 n = Vector3::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // larger faces weigh more.
        sums[a] += n;
        sums[b] += n;
        sums[c] += n;
    }
    for (Vector3& n : sums) n = n.normalized();
    normals_ = std::move(sums);
    ++revision_;
}

void Mesh::recalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starts from a real vertex, so only the mesh's own points shape the box.
    bounds_ = {vertices_.front(), vertices_.front()};
    for (const Vector3& v : vertices_) bounds_.encapsulate(v);
}

}  // namespace engine
