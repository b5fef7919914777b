/*
 * Each frame casts a ray over the full suspension travel plus one radius, so a miss means the
 * wheel hangs free. Only the mesh's position is written, never its rotation.
 */
#include "race/vehicles/mapping_wheel_colliders.hpp"

void mappingWheelColliders::update() {
    const engine::Transform& wheel = wc->transform();
    wcCenter = wheel.transformPoint(wc->center);
    const engine::Vector3 up = wheel.up();
    if (engine::raycast(engine(), wcCenter, -up, wc->suspensionDistance + wc->radius, hit))
        transform().setPosition(hit.point + up * wc->radius);
    else transform().setPosition(wcCenter - up * wc->suspensionDistance);
}
