#include "scenes/billboard_builder.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "adkit/display/ad_slot_size_driver.hpp"
#include "adkit/display/vorsa_ad_request.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/primitives.hpp"
#include "scenes/look.hpp"
#include "scenes/palette.hpp"

namespace scenes {

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kMaxWidth = 12;  // metres
constexpr float kMaxHeight = 6;  // metres
// A banner (far wider than tall) that would be thinner than this grows to it, up to kBannerWidth
// wide, so it reads from as far off as the other boards.
constexpr float kBannerHeight = 2.5f;
constexpr float kBannerWidth = 20;
constexpr float kGroundGap = 2.5f;   // from the ground to the ad's bottom edge, clear over the barriers
constexpr float kFrame = 0.2f;       // the backing board's margin round the ad
constexpr float kBoardDepth = 0.2f;  // the backing board's thickness
constexpr float kBoardZ = 0.3f;      // the backing board's centre, behind the ad
constexpr float kSlotZ = kBoardZ - kBoardDepth * 0.5f - 0.01f;  // just in front of the board
constexpr float kPostSize = 0.3f;
constexpr float kPostZ = kBoardZ + kBoardDepth * 0.5f + kPostSize * 0.5f;  // just behind the board

struct StandColours {
    Vector2 steel, back, frame, lamp, footing;
};

StandColours standColours(Palette& palette) {
    return {palette.add({0.32f, 0.33f, 0.36f, 1}), palette.add({0.2f, 0.2f, 0.22f, 1}),
            palette.add({0.86f, 0.86f, 0.84f, 1}), palette.add({0.95f, 0.92f, 0.75f, 1}),
            palette.add({0.55f, 0.55f, 0.52f, 1})};
}

// In the board's space: its middle at the origin, the ad's side towards -z.
std::shared_ptr<engine::Mesh> standMesh(Vector2 ad, float postX, float top, const StandColours& c) {
    engine::primitives::FacetBuilder b;
    const float middle = kGroundGap + ad.y * 0.5f;  // the board's height above the ground
    const float postZ = kPostZ - kBoardZ;
    for (float x : {-postX, postX}) {
        b.box({x, top * 0.5f - middle, postZ}, {kPostSize, top, kPostSize}, c.steel);
        b.box({x, 0.15f - middle, postZ}, {kPostSize * 2.4f, 0.3f, kPostSize * 2.4f}, c.footing);
    }
    b.box({0, kGroundGap * 0.5f - middle, postZ}, {2 * postX, 0.18f, 0.12f}, c.steel);
    b.box({0, 0, 0}, {ad.x + 2 * kFrame, ad.y + 2 * kFrame, kBoardDepth}, c.back);
    // The frame stands a little proud of the board, round the ad (which hangs at kSlotZ).
    const float fz = -kBoardDepth * 0.5f - 0.02f, fw = kFrame, hx = ad.x * 0.5f, hy = ad.y * 0.5f;
    b.box({0, hy + fw * 0.5f, fz}, {ad.x + 2 * fw, fw, 0.06f}, c.frame);
    b.box({0, -hy - fw * 0.5f, fz}, {ad.x + 2 * fw, fw, 0.06f}, c.frame);
    b.box({-hx - fw * 0.5f, 0, fz}, {fw, ad.y, 0.06f}, c.frame);
    b.box({hx + fw * 0.5f, 0, fz}, {fw, ad.y, 0.06f}, c.frame);
    const int lamps = std::max(2, static_cast<int>(ad.x / 3));
    for (int i = 0; i < lamps; ++i) {
        const float x = -hx + ad.x * (static_cast<float>(i) + 0.5f) / static_cast<float>(lamps);
        b.box({x, hy + fw + 0.12f, -0.35f}, {0.5f, 0.12f, 0.3f}, c.lamp);
        b.box({x, hy + fw + 0.12f, -0.12f}, {0.06f, 0.06f, 0.4f}, c.steel);
    }
    return b.build("Billboard stand");
}

}  // namespace

Vector2 billboardSize(VorsaSdkScript::ImageRatio size) {
    const VorsaSdkScript::AdSize pixels = VorsaSdkScript::adSize(size);
    const float w = static_cast<float>(pixels.width), h = static_cast<float>(pixels.height);
    float metresPerPixel = std::min(kMaxWidth / w, kMaxHeight / h);
    if (h * metresPerPixel < kBannerHeight) metresPerPixel = std::min(kBannerHeight / h, kBannerWidth / w);
    return {w * metresPerPixel, h * metresPerPixel};
}

engine::GameObject& placeBillboard(engine::Engine& e, engine::GameObject& parent, VorsaSdkScript::ImageRatio size,
                                   Vector3 foot, Vector3 facing, float bidfloor) {
    const Vector2 ad = billboardSize(size);
    auto& stand = e.createObject(fmt::format("Stand {}", parent.transform().childCount()), &parent);
    stand.transform().setPosition(foot);
    stand.transform().setRotation(engine::Quaternion::lookRotation(Vector3{-facing.x, 0, -facing.z}));

    const float top = kGroundGap + ad.y;
    const float postX = std::max(ad.x * 0.5f - 0.8f, ad.x * 0.25f);
    for (float x : {-postX, postX}) {
        auto& post = e.createObject("Post", &stand);
        post.transform().setLocalPosition({x, top * 0.5f, kPostZ});
        post.addComponent<engine::BoxCollider>().setSize({kPostSize, top, kPostSize});
    }
    // The whole stand is one mesh on the board: the posts (solid through their colliders above),
    // a brace, the backing board, a light frame round the ad and a lamp bar over it.
    auto& board = e.createObject("Board", &stand);
    board.transform().setLocalPosition({0, kGroundGap + ad.y * 0.5f, kBoardZ});
    Palette palette;
    const StandColours colours = standColours(palette);
    show(board, standMesh(ad, postX, top, colours),
         makeMaterial("billboard stand", engine::Color::white(), palette.texture()));

    // Authored unrotated at the world origin, where the badges' world z puts them just in front of
    // the ad, then moved onto the stand.
    const VorsaSdkScript::AdSize pixels = VorsaSdkScript::adSize(size);
    auto& slot = e.createObject(fmt::format("Billboard {}x{}", pixels.width, pixels.height));
    auto& driver = slot.addComponent<VorsaSdkScript::AdSlotSizeDriver>();
    driver.CreateQuadAdSlot(ad.x, ad.y);
    driver.createLogo();
    slot.getComponent<engine::MeshRenderer>()->material();
    auto& request = slot.addComponent<VorsaSdkScript::Display::VorsaAdRequest>();
    request.width = pixels.width;
    request.height = pixels.height;
    request.bidfloor = bidfloor;
    slot.transform().setParent(&stand.transform(), false);
    slot.transform().setLocalPosition({-ad.x * 0.5f, kGroundGap, kSlotZ});
    return slot;
}

}  // namespace scenes
