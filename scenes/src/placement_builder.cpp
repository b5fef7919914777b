/*
 * Builds the two kinds of roadside advertising stand: a large screen on posts and a sign on a
 * wall. Each turns a level stand towards the drivers, hangs solid blocks and blank clickable faces
 * on it in the stand's own space, and then gives a placement component the ad unit id. The faces
 * lie slightly towards -z, the drivers' side, so they are not buried in the block behind.
 */
#include "scenes/placement_builder.hpp"

#include <fmt/format.h>

#include "adkit/display/native_placements.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/primitives.hpp"
#include "engine/render/text_mesh.hpp"
#include "scenes/look.hpp"

namespace scenes {

using engine::Color;
using engine::Vector3;

namespace {

constexpr Color kFrameColor{0.1f, 0.1f, 0.12f, 1};
constexpr Color kPostColor{0.3f, 0.3f, 0.32f, 1};
constexpr Color kBlank{0.85f, 0.86f, 0.88f, 1};  // a face before its ad arrives
constexpr float kFaceZ = -0.02f;                 // a face's offset in front of what carries it

// A level object at `foot` whose -z side faces `facing`, the way the drivers see it.
engine::GameObject& standAt(engine::Engine& e, engine::GameObject& parent, const std::string& name, Vector3 foot,
                            Vector3 facing) {
    auto& stand = e.createObject(name, &parent);
    stand.transform().setPosition(foot);
    // The stand's +z is turned away from the drivers, which brings its -z side round to them.
    // Dropping y keeps it upright, so facing needs a horizontal part to give a direction.
    stand.transform().setRotation(engine::Quaternion::lookRotation(Vector3{-facing.x, 0, -facing.z}));
    return stand;
}

// A quad of its own material, with a thin box for clicks.
engine::GameObject& face(engine::Engine& e, engine::GameObject& parent, const char* name, float width, float height,
                         Vector3 at) {
    auto& obj = e.createObject(name, &parent);
    obj.transform().setLocalPosition(at);
    show(obj, engine::primitives::quad(width, height), makeMaterial(name, kBlank));
    obj.addComponent<engine::BoxCollider>().setSize({width, height, 0.02f});
    return obj;
}

void block(engine::Engine& e, engine::GameObject& parent, const char* name, Vector3 size, Vector3 at, Color color) {
    auto& obj = e.createObject(name, &parent);
    obj.transform().setLocalPosition(at);
    show(obj, engine::primitives::cube(size), makeMaterial(name, color));
    obj.addComponent<engine::BoxCollider>().setSize(size);
}

}  // namespace

engine::GameObject& placeScreen(engine::Engine& e, engine::GameObject& parent, Vector3 foot, Vector3 facing,
                                const std::string& adUnitId) {
    constexpr float kWidth = 8, kHeight = 4.5f, kBottom = 2.5f, kDepth = 0.3f;
    // The count is taken before the stand joins the parent, so an empty parent yields "Screen 0".
    auto& stand = standAt(e, parent, fmt::format("Screen {}", parent.transform().childCount()), foot, facing);
    const float middle = kBottom + kHeight * 0.5f;
    // With middle at 4.75 the posts reach from the foot to the screen's mid-height, where the
    // frame hides their tops.
    for (float x : {-kWidth * 0.3f, kWidth * 0.3f})
        block(e, stand, "Post", {0.3f, middle, 0.3f}, {x, middle * 0.5f, kDepth}, kPostColor);
    block(e, stand, "Frame", {kWidth + 0.4f, kHeight + 0.4f, kDepth}, {0, middle, kDepth * 0.5f}, kFrameColor);
    auto& screen = face(e, stand, "Screen", kWidth, kHeight, {0, middle, kFaceZ});
    // Level with the screen's left edge: centred at -3.4 and 1.2 wide, it starts at -4.
    auto& icon = face(e, stand, "Screen Icon", 1.2f, 1.2f, {-kWidth * 0.5f + 0.6f, kBottom - 0.7f, kFaceZ});
    auto& caption = e.createObject("Screen Caption", &stand);
    caption.transform().setLocalPosition({0.6f, kBottom - 0.7f, kFaceZ});

    auto& placement = stand.addComponent<VorsaSdkScript::Display::Pimp>();
    placement.AdUnitId = adUnitId;
    placement.icon = &icon;
    placement.text = &caption;
    placement.ImageTx = {&screen};
    return stand;
}

engine::GameObject& placeSign(engine::Engine& e, engine::GameObject& parent, Vector3 foot, Vector3 facing,
                              const std::string& adUnitId) {
    // The sign stands clear over the barrier (2 metres), which would hide it from the cars.
    constexpr float kWidth = 6, kHeight = 1.5f, kWall = 4.2f, kDepth = 0.4f;
    // 4.2 - 0.75 - 0.3 = 3.15, so the sign runs from 2.4 to 3.9 above the foot.
    constexpr float kSignY = kWall - kHeight * 0.5f - 0.3f;
    auto& wall = standAt(e, parent, fmt::format("Sign Wall {}", parent.transform().childCount()), foot, facing);
    block(e, wall, "Wall", {kWidth + 1.6f, kWall, kDepth}, {0, kWall * 0.5f, kDepth * 0.5f}, kPostColor);
    auto& sign = face(e, wall, "Sign", kWidth, kHeight, {0.8f, kSignY, kFaceZ});
    // The sign sits 0.8 right of the wall's middle, which leaves room for the icon: its centre
    // falls at -3 on the wall, and it ends 0.2 short of the sign's left edge.
    face(e, sign, "Icon", 1.2f, 1.2f, {-kWidth * 0.5f - 0.8f, 0, 0});
    auto& caption = e.createObject("Caption", &sign);
    caption.transform().setLocalPosition({0, kWall - kSignY + 0.45f, 0});
    auto& text = caption.addComponent<engine::TextMesh>();
    text.color = {0, 0, 0, 0};  // nothing to read until an ad arrives

    sign.addComponent<VorsaSdkScript::Display::Pmp>().AdUnitId = adUnitId;
    // The sign is returned, not the wall, because the placement component is on it.
    return sign;
}

}  // namespace scenes
