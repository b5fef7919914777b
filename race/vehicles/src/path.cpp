/*
 * Draws the path as gizmos: a sphere at each node and a line to it from the node before. The node
 * list is rebuilt on every draw, so nodes added, moved or switched off show at once.
 */
#include "race/vehicles/path.hpp"

#include <cmath>

#include "engine/core/node_list.hpp"
#include "engine/physics/physics_world.hpp"

namespace {

constexpr float kNodeRadius = 1;
constexpr int kCircleSegments = 16;

// Three circles round `centre`, one in each axis plane.
void drawWireSphere(const engine::Engine& e, engine::Vector3 centre, float radius, engine::Color color) {
    // Segment 16 lands back on the angle of segment 0, a full turn, so each circle closes.
    auto point = [&](int axis, int i) {
        float a = 2 * engine::kPi * static_cast<float>(i) / kCircleSegments;
        float c = radius * std::cos(a), s = radius * std::sin(a);
        engine::Vector3 offsets[] = {{0, c, s}, {c, 0, s}, {c, s, 0}};
        return centre + offsets[axis];
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < kCircleSegments; ++i) engine::drawDebugLine(e, point(axis, i), point(axis, i + 1), color);
}

}  // namespace

void Path::onDrawGizmos() {
    nodes.clear();
    engine::collectActiveDescendants(transform(), nodes);
    for (size_t i = 0; i < nodes.size(); ++i) {
        engine::Vector3 current = nodes[i]->position();
        // The first node joins to the last, which closes the loop; a lone node gets a line from
        // the world origin.
        engine::Vector3 previous = i > 0              ? nodes[i - 1]->position()
                                   : nodes.size() > 1 ? nodes.back()->position()
                                                      : engine::Vector3::zero();
        engine::drawDebugLine(engine(), previous, current, lineColor);
        drawWireSphere(engine(), current, kNodeRadius, lineColor);
    }
}
