/*
 * Builds a billboard's flat geometry and then keeps its scale uniform. The authoring calls depend
 * on each other: the quad comes first, because the badges and the caption are placed from the
 * world bounds of its renderer. Each badge is a child that carries its own driver and builds its
 * quad through the same method. At run time only the scale part works: enabling records a base
 * scale, and each update compares the transform with the last scale seen.
 */
#include "adkit/display/ad_slot_size_driver.hpp"

#include <cassert>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/resources.hpp"
#include "engine/render/text_mesh.hpp"

namespace VorsaSdkScript {

using engine::Vector3;

namespace {

constexpr float kBadgeSize = 0.5f;
constexpr float kBadgeZ = -0.001f;  // world z: in front of a billboard in the z = 0 plane
constexpr float kCaptionCharacterSize = 0.5f;

}  // namespace

void AdSlotSizeDriver::CreateQuadAdSlot(float width, float height) {
    auto material = engine().extension<engine::Resources>().loadMaterial(kMaterialResource);
    gameObject().addComponent<engine::MeshRenderer>().setSharedMaterial(std::move(material));
    auto& filter = gameObject().addComponent<engine::MeshFilter>();
    auto mesh = std::make_shared<engine::Mesh>();
    // Added before the mesh exists and given none: the quad blocks nothing.
    gameObject().addComponent<engine::MeshCollider>().setConvex(true);

    // Vertex order is bottom-left, bottom-right, top-left, top-right. The triangle indices,
    // normals and texture coordinates below all rely on it, so reorder them together.
    mesh->setVertices({{0, 0, 0}, {width, 0, 0}, {0, height, 0}, {width, height, 0}});
    // Clockwise as seen from -z: both triangles face the side the normals point to.
    [[maybe_unused]] const bool inRange = mesh->setTriangles({0, 2, 1, 2, 3, 1});
    // The triangles are set outside the assert, so they are still set in a build that drops
    // asserts.
    assert(inRange && "the quad's triangles index its four vertices");
    const Vector3 towardsViewer{0, 0, -1};
    mesh->setNormals({towardsViewer, towardsViewer, towardsViewer, towardsViewer});
    mesh->setUV({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    filter.mesh = std::move(mesh);
}

engine::Bounds AdSlotSizeDriver::slotBounds() const {
    const auto* renderer = getComponent<engine::MeshRenderer>();
    if (!renderer)
        throw std::logic_error("AdSlotSizeDriver on \"" + gameObject().path() +
                               "\": no mesh renderer (CreateQuadAdSlot comes first)");
    return renderer->bounds();
}

engine::GameObject& AdSlotSizeDriver::createChild(const char* name) {
    return engine().createObject(name, &gameObject());
}

void AdSlotSizeDriver::createLogo() {
    auto& logo = createChild("logo");
    auto& driver = logo.addComponent<AdSlotSizeDriver>();
    driver.CreateQuadAdSlot(kBadgeSize, kBadgeSize);
    const engine::Bounds b = slotBounds();
    const engine::Bounds l = driver.slotBounds();
    // A badge's origin is its bottom-left corner, so x takes the billboard's left edge directly,
    // while y steps down by the badge's height. On a 3 x 2.5 billboard the logo lands at (0, 2)
    // and the AdChoices badge at (2.5, 2).
    logo.transform().setPosition({b.min.x, b.max.y - l.max.y, kBadgeZ});
    createAdChoicesLogo();
    creatTextMesh();
}

void AdSlotSizeDriver::createAdChoicesLogo() {
    auto& badge = createChild("AdChoices");
    auto& driver = badge.addComponent<AdSlotSizeDriver>();
    driver.CreateQuadAdSlot(kBadgeSize, kBadgeSize);
    const engine::Bounds b = slotBounds();
    const engine::Bounds a = driver.slotBounds();
    badge.transform().setPosition({b.max.x - a.max.x, b.max.y - a.max.y, kBadgeZ});
}

void AdSlotSizeDriver::creatTextMesh() {
    auto& caption = createChild("text");
    auto& text = caption.addComponent<engine::TextMesh>();
    text.characterSize = kCaptionCharacterSize;
    text.anchor = engine::TextAnchor::MiddleCenter;
    text.color = {1, 1, 1, 0};  // transparent until a native ad gives it a text
    text.text.clear();
    const engine::Bounds b = slotBounds();
    const engine::Bounds t = text.bounds();
    // Half of the right edge is the middle only because the left edge stands at x = 0. The text is
    // measured before the caption moves, so its lower bound is still an offset from the origin.
    const Vector3 at{b.max.x * 0.5f, b.min.y - t.min.y, caption.transform().position().z};
    caption.addComponent<engine::BoxCollider>().setTrigger(true);
    caption.transform().setPosition(at);
}

// Enabling again takes the scale of that moment as the new base.
void AdSlotSizeDriver::onEnable() {
    _transform = &transform();
    _baseScale = _current = _transform->localScale();
}

void AdSlotSizeDriver::update() {
    if (!_transform->hasChanged()) return;
    const Vector3 scale = _transform->localScale();
    float factor;
    // The first changed axis wins, in the order x, y, z. With base (2, 1, 1), setting x to 3 gives
    // 1.5 and the scale (3, 1.5, 1.5). Dividing by the base, not by the last scale, keeps factors
    // from piling up.
    if (_current.x != scale.x) factor = scale.x / _baseScale.x;
    else if (_current.y != scale.y) factor = scale.y / _baseScale.y;
    else if (_current.z != scale.z) factor = scale.z / _baseScale.z;
    else return;
    SetScale(factor);
}

void AdSlotSizeDriver::SetScale(float value) {
    _transform->setLocalScale(_baseScale * value);
    // Remembering the scale just written stops the next update from taking it for a new change.
    _current = _transform->localScale();
}

}  // namespace VorsaSdkScript
