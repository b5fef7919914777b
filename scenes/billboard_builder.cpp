/*
 * Builds a roadside billboard: a stand with two posts and a backing board, and an ad slot hung in
 * front. billboardSize turns the ad's pixels into metres, and the posts, board and slot are all
 * laid out from that result. In the stand's space the ad faces -z, with the board and then the
 * posts behind it.
 */
#include "scenes/billboard_builder.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "adkit/display/ad_slot_size_driver.hpp"
#include "adkit/display/vorsa_ad_request.hpp"
#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/primitives.hpp"
#include "scenes/look.hpp"

namespace scenes {

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kMaxWidth = 12;                                 // metres
constexpr float kMaxHeight = 6;                                 // metres
constexpr float kGroundGap = 2;                                 // from the ground to the ad's bottom edge
constexpr float kFrame = 0.2f;                                  // the backing board's margin round the ad
constexpr float kBoardDepth = 0.2f;                             // the backing board's thickness
constexpr float kBoardZ = 0.3f;                                 // the backing board's centre, behind the ad
// 0.3 - 0.1 - 0.01 = 0.19; the last centimetre keeps the ad and the board's face from sharing a
// plane and flickering.
constexpr float kSlotZ = kBoardZ - kBoardDepth * 0.5f - 0.01f;  // just in front of the board
constexpr float kPostSize = 0.3f;
constexpr float kPostZ = kBoardZ + kBoardDepth * 0.5f + kPostSize * 0.5f;  // just behind the board

}  // namespace

Vector2 billboardSize(VorsaSdkScript::ImageRatio size) {
    const VorsaSdkScript::AdSize pixels = VorsaSdkScript::adSize(size);
    const float w = static_cast<float>(pixels.width), h = static_cast<float>(pixels.height);
    // The smaller scale fits both limits and keeps the proportions: 300 by 250 pixels gives
    // min(0.04, 0.024), so 7.2 by 6 metres.
    const float metresPerPixel = std::min(kMaxWidth / w, kMaxHeight / h);
    return {w * metresPerPixel, h * metresPerPixel};
}

engine::GameObject& placeBillboard(engine::Engine& e, engine::GameObject& parent, VorsaSdkScript::ImageRatio size,
                                   Vector3 foot, Vector3 facing, float bidfloor) {
    const Vector2 ad = billboardSize(size);
    auto& stand = e.createObject(fmt::format("Stand {}", parent.transform().childCount()), &parent);
    stand.transform().setPosition(foot);
    // The ad looks along the stand's -z, so +z is pointed away from `facing`; dropping y keeps the
    // stand upright.
    stand.transform().setRotation(engine::Quaternion::lookRotation(Vector3{-facing.x, 0, -facing.z}));

    const float top = kGroundGap + ad.y;
    auto postMaterial = makeMaterial("billboard post", {0.3f, 0.3f, 0.32f, 1});
    // Posts stand 0.8 metres in from the ad's edges, but on ads narrower than 3.2 metres at a
    // quarter of the width, so they don't meet or cross: a 2 metre ad gets 0.5 rather than 0.2.
    const float postX = std::max(ad.x * 0.5f - 0.8f, ad.x * 0.25f);
    for (float x : {-postX, postX}) {
        auto& post = e.createObject("Post", &stand);
        post.transform().setLocalPosition({x, top * 0.5f, kPostZ});
        const Vector3 postSize{kPostSize, top, kPostSize};
        show(post, engine::primitives::cube(postSize), postMaterial);
        // Only the posts get a collider here; the board is just for show.
        post.addComponent<engine::BoxCollider>().setSize(postSize);
    }
    auto& board = e.createObject("Board", &stand);
    board.transform().setLocalPosition({0, kGroundGap + ad.y * 0.5f, kBoardZ});
    show(board, engine::primitives::cube({ad.x + 2 * kFrame, ad.y + 2 * kFrame, kBoardDepth}),
         makeMaterial("billboard board", {0.12f, 0.12f, 0.14f, 1}));

    // Authored unrotated at the world origin, where the badges' world z puts them just in front of
    // the ad, then moved onto the stand.
    const VorsaSdkScript::AdSize pixels = VorsaSdkScript::adSize(size);
    auto& slot = e.createObject(fmt::format("Billboard {}x{}", pixels.width, pixels.height));
    auto& driver = slot.addComponent<VorsaSdkScript::AdSlotSizeDriver>();
    driver.CreateQuadAdSlot(ad.x, ad.y);
    driver.createLogo();
    // Called for its effect, not its result: it gives this slot its own material.
    slot.getComponent<engine::MeshRenderer>()->material();
    auto& request = slot.addComponent<VorsaSdkScript::Display::VorsaAdRequest>();
    request.width = pixels.width;
    request.height = pixels.height;
    request.bidfloor = bidfloor;
    // With false the slot keeps its local pose rather than its world one, so it takes on the
    // stand's rotation.
    slot.transform().setParent(&stand.transform(), false);
    // The slot's origin is its bottom-left corner, so half the width to the left centres the ad
    // between the posts.
    slot.transform().setLocalPosition({-ad.x * 0.5f, kGroundGap, kSlotZ});
    return slot;
}

}  // namespace scenes
