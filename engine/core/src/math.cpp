/*
 * Builds, converts and blends rotations held as quaternions, and supplies scalar helpers for
 * angles and repeating values. Angles go in and out in degrees and become radians just for the
 * trigonometry. The Euler conversions form a pair that depends on one shared axis order.
 */
#include "engine/core/math.hpp"

#include <algorithm>

namespace engine {

// A quaternion stores half the angle: 90 degrees about Y gives (0, 0.707, 0, 0.707).
Quaternion Quaternion::angleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::euler(Vector3 d) {
    // eulerAngles inverts exactly this product, so a change of order here has to be matched there.
    return angleAxis(d.y, Vector3::up()) * angleAxis(d.x, Vector3::right()) * angleAxis(d.z, Vector3::forward());
}

Quaternion Quaternion::normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    // Too short to divide by, so there is no usable direction to keep.
    if (m < 1e-12f) return identity();
    return {x / m, y / m, z / m, w / m};
}

static float wrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative such as -0.000001 plus 360 rounds to 360 in float; this brings it back to 0,
    // keeping the result below 360.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vector3 Quaternion::eulerAngles() const {
    // Inverse of q = qy * qx * qz: read the rotation matrix's third column and second row.
    Quaternion q = normalized();
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    // Rounding can push the sine just past 1, where asin returns NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex, ey, ez;
    // The limit is about 89.7 degrees of X. Beyond it Y and Z turn about nearly the same axis, and
    // the usual atan2 arguments approach 0.
    if (std::fabs(sinX) > 0.99999f) {
        // Gimbal lock: put all of the remaining turn into Y.
        ex = std::asin(sinX);
        ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        ez = 0;
    } else {
        ex = std::asin(sinX);
        ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    return {wrapDegrees(ex * kRadToDeg), wrapDegrees(ey * kRadToDeg), wrapDegrees(ez * kRadToDeg)};
}

Quaternion Quaternion::lookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0) return identity();
    Vector3 r = Vector3::cross(up, f).normalized();
    // Also catches a zero up vector. The substitute is Y unless forward itself lies close to Y, so
    // the cross product cannot vanish.
    if (r.sqrMagnitude() == 0) {
        // Forward parallel to up: any right axis perpendicular to forward will do.
        r = Vector3::cross(std::fabs(f.y) < 0.9f ? Vector3::up() : Vector3::right(), f).normalized();
    }
    Vector3 u = Vector3::cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch divides by a component known to be large, which avoids a root near 0. Looking
    // along -Z with Y up gives a diagonal of -1, 1, -1, so the Y branch runs with s = 4 and yields
    // (0, 1, 0, 0).
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quaternion Quaternion::slerp(Quaternion a, Quaternion b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation; flipping one makes the blend take the
    // shorter way.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Nearly equal rotations make sin(theta) approach 0, so a straight blend, normalized again,
    // replaces the division.
    if (d > 0.9995f) {
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
            .normalized();
    }
    float theta = std::acos(d);
    float sa = std::sin((1 - t) * theta) / std::sin(theta);
    float sb = std::sin(t * theta) / std::sin(theta);
    return {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
}

namespace mathf {

float pingPong(float t, float length) {
    if (length <= 0) return 0;
    float period = length * 2.0f;
    // With length 2 the period is 4: t = 3 gives 1 on the way back, and t = -1 wraps to 3 and also
    // gives 1.
    float m = std::fmod(t, period);
    if (m < 0) m += period;
    return m <= length ? m : period - m;
}

// Relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
float roundToEven(float value) { return std::nearbyint(value); }

// X comes first so that +Z is 0 and +X is 90 degrees.
float headingDegrees(Vector3 direction) { return std::atan2(direction.x, direction.z) * kRadToDeg; }

// Takes the shorter way round: from 350 to 10 the raw -340 becomes 20. An exact half turn keeps
// its sign.
float deltaAngle(float current, float target) {
    float d = std::fmod(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

}  // namespace mathf
}  // namespace engine
