#pragma once
// A 4 x 4 matrix of floats, column-major (m[column * 4 + row]) as OpenGL reads it.
// World space is left-handed (x right, y up, z forward); the camera's view space is OpenGL's
// right-handed one (looking down -z), so view matrices flip z.

#include <array>

#include "engine/core/math.hpp"
#include "engine/render/bounds.hpp"

namespace engine {

class Transform;

struct Matrix4x4 {
    std::array<float, 16> m{};

    static Matrix4x4 identity();
    // Translation, rotation and scale, applied scale first.
    static Matrix4x4 trs(Vector3 position, Quaternion rotation, Vector3 scale);
    static Matrix4x4 scale(Vector3 s);
    // OpenGL perspective projection; `fovY` is the vertical field of view in degrees.
    static Matrix4x4 perspective(float fovY, float aspect, float zNear, float zFar);
    // OpenGL orthographic projection of the box (-halfWidth..halfWidth, -halfHeight..halfHeight).
    static Matrix4x4 orthographic(float halfWidth, float halfHeight, float zNear, float zFar);

    float& operator()(int row, int column) { return m[static_cast<size_t>(column * 4 + row)]; }
    float operator()(int row, int column) const { return m[static_cast<size_t>(column * 4 + row)]; }
    Matrix4x4 operator*(const Matrix4x4& o) const;

    // The point with w = 1, without the perspective divide.
    Vector3 multiplyPoint3x4(Vector3 p) const;
    // The point with w = 1, divided by the resulting w.
    Vector3 multiplyPoint(Vector3 p) const;
    Vector3 multiplyVector(Vector3 v) const;
    // Inverse of a matrix made of rotation, translation and non-zero scale (no projection).
    Matrix4x4 inverseAffine() const;
    // Inverse of any invertible matrix (projections too); all zeros for a singular one.
    Matrix4x4 inverse() const;
    const float* data() const { return m.data(); }
};

// The object's local-to-world matrix, composed up its parent chain (exact for any parent scale).
Matrix4x4 localToWorldMatrix(const Transform& t);
// The box around the eight corners of `local` moved by `m`.
Bounds transformBounds(const Bounds& local, const Matrix4x4& m);

}  // namespace engine
