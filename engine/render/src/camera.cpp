/*
 * Turns the camera's pose and lens settings into view and projection matrices, and maps points
 * between the world and the viewport. The camera looks along its own +z but view space looks down
 * -z, and both mapping directions have to agree on that flip. Projecting a point runs the two
 * matrices in turn, while casting a ray works straight from pose and lens without inverting
 * either.
 */
#include "engine/render/camera.hpp"

#include <cmath>

#include "engine/core/engine.hpp"

namespace engine {

Matrix4x4 Camera::worldToCameraMatrix() const {
    // Pose without scale, so scaled camera objects do not distort the view.
    const Matrix4x4 pose = Matrix4x4::trs(transform().position(), transform().rotation(), Vector3::one());
    // The inverse pose gives camera axes, then the flip: a point 5 ahead gets view z -5.
    return Matrix4x4::scale({1, 1, -1}) * pose.inverseAffine();
}

Matrix4x4 Camera::projectionMatrix(float aspectRatio) const {
    if (orthographic)
        return Matrix4x4::orthographic(orthographicSize * aspectRatio, orthographicSize, nearClipPlane, farClipPlane);
    return Matrix4x4::perspective(fieldOfView, aspectRatio, nearClipPlane, farClipPlane);
}

float Camera::aspect(int screenWidth, int screenHeight) const {
    const float w = rect.width * static_cast<float>(screenWidth);
    const float h = rect.height * static_cast<float>(screenHeight);
    // A view without height gets aspect 1 instead of a division by zero.
    return h > 0 ? w / h : 1.0f;
}

Vector3 Camera::worldToViewportPoint(Vector3 world, float aspectRatio) const {
    const Vector3 view = worldToCameraMatrix().multiplyPoint3x4(world);
    const Vector3 ndc = projectionMatrix(aspectRatio).multiplyPoint(view);
    // Maps -1..1 to 0..1; z is the distance ahead, negative behind the camera.
    return {(ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, -view.z};
}

Ray Camera::viewportPointToRay(Vector2 viewport, float aspectRatio) const {
    // In the camera's own axes: x right, y up, z forward (view space with z turned round).
    const float nx = viewport.x * 2 - 1, ny = viewport.y * 2 - 1;
    const Quaternion rotation = transform().rotation();
    const Vector3 position = transform().position();
    if (orthographic) {
        const Vector3 local{nx * orthographicSize * aspectRatio, ny * orthographicSize, nearClipPlane};
        return {position + rotation * local, (rotation * Vector3::forward()).normalized()};
    }
    const float halfHeight = std::tan(fieldOfView * 0.5f * kDegToRad);
    // A point at depth 1, so scaling it by nearClipPlane puts the ray's origin on the near plane.
    const Vector3 local{nx * halfHeight * aspectRatio, ny * halfHeight, 1};
    return {position + rotation * (local * nearClipPlane), (rotation * local).normalized()};
}

}  // namespace engine
