#pragma once
// A view of the scene. Every enabled camera on an active object draws, in order of depth
// (lowest first), into its viewport rectangle of the screen.

#include "engine/core/component.hpp"
#include "engine/render/matrix.hpp"
#include "engine/render/rect.hpp"

namespace engine {

enum class CameraClearFlags {
    SolidColor,  // clear the viewport to backgroundColor, and depth
    Depth,       // keep the colour drawn so far, clear depth only
    Nothing,
    // Clear depth, then draw the sky (with the scene's backdrops) behind everything, and fade distant
    // surfaces into its haze.
    Skybox,
};

// A half-line: from `origin` along `direction` (unit length).
struct Ray {
    Vector3 origin;
    Vector3 direction;
};

class Camera : public BehaviourOf<Camera> {
public:
    // Vertical field of view, in degrees (perspective cameras).
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    // Half the view's height in world units (orthographic cameras).
    float orthographicSize = 5;
    // Viewport in screen fractions, origin at the bottom-left: (0, 0, 1, 1) is the whole screen.
    Rect rect{0, 0, 1, 1};
    float depth = 0;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.47f, 0.64f, 0.82f, 1};

    // World to OpenGL view space (right-handed, looking down -z).
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix(float aspect) const;
    // The viewport's aspect ratio on a screen of the given size in pixels.
    float aspect(int screenWidth, int screenHeight) const;
    // A world point in viewport fractions (x, y from the bottom-left, 0..1 inside) and its
    // distance in front of the camera as z (negative behind it).
    Vector3 worldToViewportPoint(Vector3 world, float aspect) const;
    // The ray through a viewport point (fractions from the bottom-left), from the near plane into
    // the scene: the points whose worldToViewportPoint has that x and y.
    Ray viewportPointToRay(Vector2 viewport, float aspect) const;
};

}  // namespace engine
