/*
 * Builds and applies the 4 x 4 matrices for placing objects, viewing and projecting. Vectors are
 * columns: translation sits in column 3, and in a product the right-hand matrix acts first. The
 * builders write only the elements that differ from zero and rely on a new Matrix4x4 starting as
 * all zeros. Affine matrices have the cheaper inverseAffine and multiplyPoint3x4; a projection
 * needs inverse and multiplyPoint, which take the bottom row into account.
 */
#include "engine/render/matrix.hpp"

#include <cmath>

#include "engine/core/transform.hpp"

namespace engine {

Matrix4x4 Matrix4x4::identity() {
    Matrix4x4 r;
    r(0, 0) = r(1, 1) = r(2, 2) = r(3, 3) = 1;
    return r;
}

// Each of the first three columns is where a local axis lands after scaling and then rotating, so
// a point is scaled, rotated and moved, in that order.
Matrix4x4 Matrix4x4::trs(Vector3 position, Quaternion rotation, Vector3 s) {
    const Vector3 cx = rotation * Vector3{s.x, 0, 0};
    const Vector3 cy = rotation * Vector3{0, s.y, 0};
    const Vector3 cz = rotation * Vector3{0, 0, s.z};
    Matrix4x4 r;
    r(0, 0) = cx.x, r(1, 0) = cx.y, r(2, 0) = cx.z;
    r(0, 1) = cy.x, r(1, 1) = cy.y, r(2, 1) = cy.z;
    r(0, 2) = cz.x, r(1, 2) = cz.y, r(2, 2) = cz.z;
    r(0, 3) = position.x, r(1, 3) = position.y, r(2, 3) = position.z;
    r(3, 3) = 1;
    return r;
}

Matrix4x4 Matrix4x4::scale(Vector3 s) {
    Matrix4x4 r;
    r(0, 0) = s.x, r(1, 1) = s.y, r(2, 2) = s.z, r(3, 3) = 1;
    return r;
}

// Takes view space looking down -z to depths of -1 at zNear and 1 at zFar. With planes 1 and 3 the
// depth row is -2 and -3: z = -1 gives -1 over w 1, and z = -3 gives 3 over w 3. The planes must
// differ and aspect must not be 0.
Matrix4x4 Matrix4x4::perspective(float fovY, float aspect, float zNear, float zFar) {
    const float f = 1.0f / std::tan(fovY * kDegToRad * 0.5f);
    Matrix4x4 r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    r(2, 2) = (zFar + zNear) / (zNear - zFar);
    r(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
    // Makes w the distance ahead, so the divide in multiplyPoint shrinks far things.
    r(3, 2) = -1;
    return r;
}

// The same depth range as perspective, but linear and with w staying 1: planes 1 and 3 give -z -
// 2, so z = -1 becomes -1 and z = -3 becomes 1.
Matrix4x4 Matrix4x4::orthographic(float halfWidth, float halfHeight, float zNear, float zFar) {
    Matrix4x4 r;
    r(0, 0) = 1.0f / halfWidth;
    r(1, 1) = 1.0f / halfHeight;
    r(2, 2) = -2.0f / (zFar - zNear);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    r(3, 3) = 1;
    return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += (*this)(row, k) * o(k, c);
            r(row, c) = sum;
        }
    return r;
}

// Ignores the bottom row, so it is right only for affine matrices.
Vector3 Matrix4x4::multiplyPoint3x4(Vector3 p) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
            a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
            a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
}

// Divides by w, which for a perspective matrix is -p.z; a point in the camera's own plane
// therefore has no finite result.
Vector3 Matrix4x4::multiplyPoint(Vector3 p) const {
    const Matrix4x4& a = *this;
    const float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
    return multiplyPoint3x4(p) / w;
}

// Leaves out the translation, as fits directions and offsets.
Vector3 Matrix4x4::multiplyVector(Vector3 v) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::inverseAffine() const {
    // Invert the upper 3 x 3 by cofactors, then carry the translation through it.
    const Matrix4x4& a = *this;
    // These three cofactors serve twice: for the determinant along row 0, and as column 0 of the
    // inverse.
    const float c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    const float c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    const float c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    const float det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    // A matrix flattened by a zero scale has no inverse; its result sends every point to the
    // origin instead of spreading infinities.
    const float inv = det != 0 ? 1.0f / det : 0.0f;
    Matrix4x4 r;
    r(0, 0) = c00 * inv;
    r(0, 1) = (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) * inv;
    r(0, 2) = (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * inv;
    r(1, 0) = c01 * inv;
    r(1, 1) = (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * inv;
    r(1, 2) = (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) * inv;
    r(2, 0) = c02 * inv;
    r(2, 1) = (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) * inv;
    r(2, 2) = (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * inv;
    const Vector3 t{a(0, 3), a(1, 3), a(2, 3)};
    // Undoing p' = R p + t gives p = R⁻¹ p' - R⁻¹ t, so the translation must pass through the
    // finished 3 x 3 part. A pure move by 5 becomes a move by -5.
    const Vector3 it = r.multiplyVector(t);
    r(0, 3) = -it.x, r(1, 3) = -it.y, r(2, 3) = -it.z;
    r(3, 3) = 1;
    return r;
}

Matrix4x4 Matrix4x4::inverse() const {
    // Cofactors over the determinant.
    const auto& a = m;
    // Works on the flat array, and the formulas hold for row or column storage alike, since
    // transposing a matrix transposes its inverse.
    std::array<float, 16> r{};
    r[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    r[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    r[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    r[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    r[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    r[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    r[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    r[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    r[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
    r[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    r[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    r[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    r[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
    r[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
    r[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
    r[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
    // Uses the still unscaled cofactors, so it has to come before the division. A zero determinant
    // yields an all-zero matrix.
    const float det = a[0] * r[0] + a[1] * r[4] + a[2] * r[8] + a[3] * r[12];
    const float s = det != 0 ? 1 / det : 0;
    Matrix4x4 inv;
    for (size_t i = 0; i < 16; ++i) inv.m[i] = r[i] * s;
    return inv;
}

Matrix4x4 localToWorldMatrix(const Transform& t) {
    const Matrix4x4 local = Matrix4x4::trs(t.localPosition(), t.localRotation(), t.localScale());
    // Climbs to the root, with each parent on the left so that it acts after its child. Under a
    // parent at x = 10 with scale 2, a child at local x = 3 ends up at 16.
    return t.parent() ? localToWorldMatrix(*t.parent()) * local : local;
}

// Boxes the eight transformed corners, since a rotation can make any of them the extreme one. The
// result is axis-aligned and may be larger than the content: a 2 x 2 square turned by 45 degrees
// about z needs about 2.83 each way. The matrix must be affine.
Bounds transformBounds(const Bounds& local, const Matrix4x4& m) {
    Bounds out{m.multiplyPoint3x4(local.min), m.multiplyPoint3x4(local.min)};
    // Bits 0, 1 and 2 choose max on x, y and z, so corner 5 is max x, min y, max z. Corner 0
    // already started the box.
    for (int corner = 1; corner < 8; ++corner) {
        const Vector3 p{(corner & 1) ? local.max.x : local.min.x, (corner & 2) ? local.max.y : local.min.y,
                        (corner & 4) ? local.max.z : local.min.z};
        out.encapsulate(m.multiplyPoint3x4(p));
    }
    return out;
}

}  // namespace engine
