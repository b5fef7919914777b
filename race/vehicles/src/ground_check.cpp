/*
 * Casts a ray along the object's own down axis at start and on each update, and makes the body
 * kinematic while it hits something tagged "ground".
 */
#include "race/vehicles/ground_check.hpp"

#include "engine/core/collider.hpp"

void groundCheck::start() {
    rb = getComponent<engine::Rigidbody>();
    checkGround();
}

void groundCheck::update() { checkGround(); }

void groundCheck::checkGround() {
    const engine::Vector3 origin = transform().position();
    const engine::Vector3 down = -transform().up();
    // A miss leaves the kinematic flag as the last hit set it.
    if (engine::raycast(engine(), origin, down, range, hit))
        rb->setKinematic(hit.collider->gameObject().compareTag("ground"));
    engine::drawDebugLine(engine(), origin, origin + down * range, engine::Color::green());
}
