#pragma once
// Triangle geometry in an object's local space. Each triangle is three vertex indices; front
// faces wind clockwise as the viewer sees them, and only front faces are drawn.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/bounds.hpp"

namespace engine {

class Log;

class Mesh {
public:
    std::string name;

    // Setting the vertices recalculates the bounds.
    void setVertices(std::vector<Vector3> vertices);
    // Refused with an error line in `log` (standard error without one) when an index is negative or
    // not below the vertex count, or the count is not a multiple of 3.
    [[nodiscard]] bool setTriangles(std::vector<int> triangles, Log* log = nullptr);
    // Normals and texture coordinates are used only while their count matches the vertices'.
    void setNormals(std::vector<Vector3> normals);
    void setUV(std::vector<Vector2> uv);
    void clear();

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector2>& uv() const { return uv_; }

    // Face normals averaged at each vertex, weighted by face area.
    void recalculateNormals();
    void recalculateBounds();
    // Local box of the vertices; empty (zero at the origin) without vertices.
    Bounds bounds() const { return bounds_; }

    // Raised by every change, so the renderer knows when to upload again.
    std::uint64_t revision() const { return revision_; }

private:
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    Bounds bounds_{};
    std::uint64_t revision_ = 1;
};

}  // namespace engine
