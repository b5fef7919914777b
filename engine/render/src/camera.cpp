#include "engine/render/camera.hpp"

#include "engine/engine.hpp"

namespace engine {

Matrix4x4 Camera::worldToCameraMatrix() const {
    // Pose without scale, so scaled camera objects do not distort the view.
    const Matrix4x4 pose = Matrix4x4::trs(transform().position(), transform().rotation(), Vector3::one());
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
    return h > 0 ? w / h : 1.0f;
}

Vector3 Camera::worldToViewportPoint(Vector3 world, float aspectRatio) const {
    const Vector3 view = worldToCameraMatrix().multiplyPoint3x4(world);
    const Vector3 ndc = projectionMatrix(aspectRatio).multiplyPoint(view);
    return {(ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, -view.z};
}

}  // namespace engine
