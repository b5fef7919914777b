#include "race/cameras/clear_view.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/physics/physics_world.hpp"

namespace {

// A hit nearer the target than this is something at the target itself (a car crossing the line),
// which the camera is there to show: it stays at its spot.
constexpr float kNearest = 1.5f;

}  // namespace

void ClearView::start() { spot_ = transform().localPosition(); }

void ClearView::lateUpdate() {
    transform().setLocalPosition(spot_);
    const engine::Vector3 line = transform().position() - target;
    const float length = line.magnitude();
    if (!(length > kNearest)) return;
    const engine::Vector3 back = line * (1.0f / length);
    engine::Vector3 side = engine::Vector3::cross(engine::Vector3::up(), back);
    side = side.magnitude() > 1e-4f ? side.normalized() : engine::Vector3::right();
    const engine::Vector3 up = engine::Vector3::cross(back, side).normalized();
    // The line itself, on past the spot by the margin, and four lines to points round the spot as
    // far off as the margin: a coarse sphere about the camera.
    const engine::Vector3 ends[] = {line + back * margin, line + side * margin, line - side * margin,
                                    line + up * margin, line - up * margin};
    float reach = length;
    for (const engine::Vector3& end : ends) {
        const float distance = end.magnitude();
        engine::RaycastHit hit;
        if (engine::raycast(engine(), target, end * (1.0f / distance), distance, hit))
            reach = std::min(reach, hit.distance * (length / distance) - margin);
    }
    if (reach >= length || reach < kNearest) return;
    transform().setPosition(target + back * reach);
}
