/*
 * Draws two kinds of debugging aid into a view: the solid colliders as lit boxes and cylinders,
 * and the physics world's debug lines. One unit cube and one unit cylinder, made in init(), are
 * reused for every collider, with a matrix giving each its place and size. The colliders come from
 * the lists in the shared frame state, so these must be filled before drawColliders() runs.
 */
#include "debug_pass.hpp"

#include <functional>
#include <iterator>
#include <string>

#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/primitives.hpp"

namespace engine::platform {

// Builds the meshes on the CPU side only; drawColliders() gets their GPU copies from the cache.
// Nothing here can fail.
bool DebugPass::init(GlslDialect, std::string&) {
    unitCube_ = primitives::cube();
    unitWheel_ = primitives::cylinder(1, 1, 16);
    return true;
}

void DebugPass::drawColliders(const View& view, FrameStats& stats) {
    if (frame_.boxes.empty() && frame_.wheels.empty()) return;
    // Static colliders in grey, each body's in a colour of its own (by its object's name).
    static constexpr Color kPalette[] = {{0.85f, 0.2f, 0.15f, 1}, {0.2f, 0.4f, 0.9f, 1}, {0.95f, 0.75f, 0.1f, 1},
                                         {0.2f, 0.75f, 0.3f, 1},  {0.7f, 0.3f, 0.8f, 1}, {0.95f, 0.5f, 0.15f, 1}};
    // The name's hash modulo the six palette entries picks the colour, so a hash of 20 gives entry
    // 2, and bodies of the same name share a colour.
    const auto bodyColor = [](const Rigidbody* body) {
        if (!body) return Color{0.55f, 0.58f, 0.55f, 1};
        return kPalette[std::hash<std::string>{}(body->gameObject().name()) % std::size(kPalette)];
    };
    const auto* cube = frame_.cache.mesh(unitCube_);
    for (const BoxCollider* box : frame_.boxes) {
        const Matrix4x4 model =
            localToWorldMatrix(box->transform()) * Matrix4x4::trs(box->center(), Quaternion::identity(), box->size());
        if (!visible(transformBounds(unitCube_->bounds(), model), view.viewProj)) continue;
        colliderMaterial_.color = bodyColor(box->attachedRigidbody());
        frame_.drawGeometry(*cube, model, colliderMaterial_, view.viewProj, stats);
    }
    const auto* wheel = frame_.cache.mesh(unitWheel_);
    colliderMaterial_.color = {0.12f, 0.12f, 0.12f, 1};
    for (const WheelCollider* w : frame_.wheels) {
        // Drawn half-way down its suspension, turned by its steer angle.
        const Vector3 centre = w->center - Vector3::up() * (w->suspensionDistance * 0.5f);
        // Scaling comes first, then steering, then the move to the centre: a radius of 0.4 scales
        // the cylinder by 0.28, 0.4 and 0.4.
        const Matrix4x4 model = localToWorldMatrix(w->transform()) *
                                Matrix4x4::trs(centre, Quaternion::angleAxis(w->steerAngle, Vector3::up()),
                                               {w->radius * 0.7f, w->radius, w->radius});
        if (!visible(transformBounds(unitWheel_->bounds(), model), view.viewProj)) continue;
        frame_.drawGeometry(*wheel, model, colliderMaterial_, view.viewProj, stats);
    }
}

void DebugPass::drawLines(const Engine& engine, FrameStats& stats) {
    // Only the lines drawn in this frame: a probe that stopped drawing leaves nothing behind.
    const PhysicsWorld* world = PhysicsWorld::of(engine);
    if (!world || world->debugLines().frame() != engine.time().frameCount) return;
    // Both ends of a line point at the font atlas's white pixel, so a texture lookup there leaves
    // the line's own colour unchanged.
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    frame_.vertices.clear();
    for (const DebugLines::Line& l : world->debugLines().lines()) {
        const Color c = l.color;
        frame_.vertices.push_back({l.start.x, l.start.y, l.start.z, white.x, white.y, c.r, c.g, c.b, c.a});
        frame_.vertices.push_back({l.end.x, l.end.y, l.end.z, white.x, white.y, c.r, c.g, c.b, c.a});
    }
    frame_.drawColorVertices(GL_LINES, stats);
}

}  // namespace engine::platform
