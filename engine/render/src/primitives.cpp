#include "engine/render/primitives.hpp"

#include <cassert>
#include <cmath>
#include <vector>

namespace engine::primitives {

namespace {

struct Builder {
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    std::vector<int> triangles;

    int add(Vector3 p, Vector3 n, Vector2 t) {
        vertices.push_back(p);
        normals.push_back(n);
        uv.push_back(t);
        return static_cast<int>(vertices.size()) - 1;
    }
    // Orders the corners so the triangle's front faces `outward`.
    void triangle(int a, int b, int c, Vector3 outward) {
        const auto at = [&](int i) { return vertices[static_cast<size_t>(i)]; };
        const Vector3 n = Vector3::cross(at(b) - at(a), at(c) - at(a));
        if (Vector3::dot(n, outward) < 0) std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    }
    // A rectangle from its centre, its outward normal and half its extent along two axes.
    void face(Vector3 center, Vector3 normal, Vector3 halfU, Vector3 halfV, Vector2 uvScale = {1, 1}) {
        const int bl = add(center - halfU - halfV, normal, {0, 0});
        const int br = add(center + halfU - halfV, normal, {uvScale.x, 0});
        const int tl = add(center - halfU + halfV, normal, {0, uvScale.y});
        const int tr = add(center + halfU + halfV, normal, {uvScale.x, uvScale.y});
        triangle(bl, tl, br, normal);
        triangle(tl, tr, br, normal);
    }
    std::shared_ptr<Mesh> build(const char* name) {
        auto m = std::make_shared<Mesh>();
        m->name = name;
        m->setVertices(std::move(vertices));
        [[maybe_unused]] const bool inRange = m->setTriangles(std::move(triangles));
        assert(inRange && "a primitive's triangles index its own vertices");
        m->setNormals(std::move(normals));
        m->setUV(std::move(uv));
        return m;
    }
};

}  // namespace

std::shared_ptr<Mesh> cube(Vector3 size) {
    const Vector3 h = size * 0.5f;
    Builder b;
    b.face({h.x, 0, 0}, {1, 0, 0}, {0, 0, h.z}, {0, h.y, 0});
    b.face({-h.x, 0, 0}, {-1, 0, 0}, {0, 0, -h.z}, {0, h.y, 0});
    b.face({0, h.y, 0}, {0, 1, 0}, {h.x, 0, 0}, {0, 0, h.z});
    b.face({0, -h.y, 0}, {0, -1, 0}, {h.x, 0, 0}, {0, 0, -h.z});
    b.face({0, 0, h.z}, {0, 0, 1}, {-h.x, 0, 0}, {0, h.y, 0});
    b.face({0, 0, -h.z}, {0, 0, -1}, {h.x, 0, 0}, {0, h.y, 0});
    return b.build("Cube");
}

std::shared_ptr<Mesh> plane(float width, float depth, float tile) {
    Builder b;
    const Vector2 uvScale = tile > 0 ? Vector2{width / tile, depth / tile} : Vector2{1, 1};
    b.face({0, 0, 0}, {0, 1, 0}, {width * 0.5f, 0, 0}, {0, 0, depth * 0.5f}, uvScale);
    return b.build("Plane");
}

std::shared_ptr<Mesh> quad(float width, float height) {
    Builder b;
    b.face({0, 0, 0}, {0, 0, -1}, {width * 0.5f, 0, 0}, {0, height * 0.5f, 0});
    return b.build("Quad");
}

std::shared_ptr<Mesh> cylinder(float radius, float width, int segments) {
    if (segments < 3) segments = 3;
    Builder b;
    const float hx = width * 0.5f;
    for (int s = 0; s < segments; ++s) {
        const float a0 = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float a1 = 2 * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
        const Vector3 n0{0, std::cos(a0), std::sin(a0)}, n1{0, std::cos(a1), std::sin(a1)};
        const float u0 = static_cast<float>(s) / static_cast<float>(segments);
        const float u1 = static_cast<float>(s + 1) / static_cast<float>(segments);
        const int p0 = b.add(Vector3{-hx, 0, 0} + n0 * radius, n0, {u0, 0});
        const int p1 = b.add(Vector3{hx, 0, 0} + n0 * radius, n0, {u0, 1});
        const int p2 = b.add(Vector3{-hx, 0, 0} + n1 * radius, n1, {u1, 0});
        const int p3 = b.add(Vector3{hx, 0, 0} + n1 * radius, n1, {u1, 1});
        const Vector3 mid = (n0 + n1).normalized();
        b.triangle(p0, p1, p2, mid);
        b.triangle(p1, p3, p2, mid);
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 n{side, 0, 0};
            const int c = b.add({side * hx, 0, 0}, n, {0.5f, 0.5f});
            const int e0 = b.add(Vector3{side * hx, 0, 0} + n0 * radius, n, {0.5f + 0.5f * n0.y, 0.5f + 0.5f * n0.z});
            const int e1 = b.add(Vector3{side * hx, 0, 0} + n1 * radius, n, {0.5f + 0.5f * n1.y, 0.5f + 0.5f * n1.z});
            b.triangle(c, e0, e1, n);
        }
    }
    return b.build("Cylinder");
}

}  // namespace engine::primitives
