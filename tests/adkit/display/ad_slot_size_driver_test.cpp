/*
 * Checks AdSlotSizeDriver on a real engine: the quad it builds, the logo, badge and caption it
 * hangs below the quad, and the way it keeps an object's proportions when its scale changes. The
 * building tests read the result straight after the call. The scale tests set a scale and then
 * step the engine, since the correction happens during a frame. Each test has its own engine from
 * the fixture, so objects and settings do not carry over.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "adkit/display/ad_slot_size_driver.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/resources.hpp"
#include "engine/render/text_mesh.hpp"

namespace {

using engine::Bounds;
using engine::Vector3;
using VorsaSdkScript::AdSlotSizeDriver;

constexpr float kFrame = 1.0f / 60;

// Compares each axis on its own, so a failure shows which one is off, and the text in what tells
// which object or case it was.
void expectNear(Vector3 a, Vector3 b, const std::string& what, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// The object must have a MeshRenderer; the pointer is used without a check.
Bounds boundsOf(const engine::GameObject& o) { return o.getComponent<engine::MeshRenderer>()->bounds(); }

class AdSlotSizeDriverTest : public ::testing::Test {
protected:
    // Set before any quad is built, because building one looks up the default material below this
    // folder.
    void SetUp() override { e.application().assetsRoot = RACER_ASSETS_DIR; }

    // An unrotated billboard of w x h at `at`, built as a scene builder builds one.
    engine::GameObject& billboard(float w, float h, Vector3 at = {}) {
        auto& o = e.createObject("Billboard");
        o.transform().setPosition(at);
        auto& driver = o.addComponent<AdSlotSizeDriver>();
        // The order matters: createLogo places its children by the quad and throws
        // std::logic_error when there is none.
        driver.CreateQuadAdSlot(w, h);
        driver.createLogo();
        return o;
    }

    engine::Engine e;
};

TEST_F(AdSlotSizeDriverTest, TheQuadFacesMinusZFromItsBottomLeftCorner) {
    auto& o = e.createObject("Quad");
    o.addComponent<AdSlotSizeDriver>().CreateQuadAdSlot(3, 2);
    EXPECT_EQ(boundsOf(o), (Bounds{{0, 0, 0}, {3, 2, 0}}));

    const auto& mesh = *o.getComponent<engine::MeshFilter>()->mesh;
    EXPECT_EQ(mesh.vertices(), (std::vector<Vector3>{{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {3, 2, 0}}));
    // Indices into the vertices, which run bottom left, bottom right, top left, top right. The
    // first triangle goes (0,0), (0,2), (3,0): its edges (0,2,0) and (3,0,0) have the cross
    // product (0,0,-6), so it faces minus z. The second one also gives (0,0,-6).
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 2, 1, 2, 3, 1}));
    EXPECT_EQ(mesh.normals(), (std::vector<Vector3>(4, Vector3{0, 0, -1})));
    EXPECT_EQ(mesh.uv(), (std::vector<engine::Vector2>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    // Clockwise as the viewer sees it: (b - a) x (c - a) points out of the front face.
    for (size_t i = 0; i < 6; i += 3) {
        const Vector3 a = mesh.vertices()[static_cast<size_t>(mesh.triangles()[i])];
        const Vector3 b = mesh.vertices()[static_cast<size_t>(mesh.triangles()[i + 1])];
        const Vector3 c = mesh.vertices()[static_cast<size_t>(mesh.triangles()[i + 2])];
        expectNear(Vector3::cross(b - a, c - a).normalized(), {0, 0, -1}, "triangle " + std::to_string(i / 3));
    }

    // Renderer, mesh holder, then the convex collider, which has no mesh.
    const auto& components = o.components();
    // The driver itself is the first entry, and the three it added follow. The assertion stops the
    // test here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(components.size(), 4u);
    EXPECT_STREQ(components[1]->typeName(), "MeshRenderer");
    EXPECT_STREQ(components[2]->typeName(), "MeshFilter");
    EXPECT_STREQ(components[3]->typeName(), "MeshCollider");
    const auto* collider = o.getComponent<engine::MeshCollider>();
    EXPECT_TRUE(collider->convex());
    EXPECT_FALSE(collider->mesh());
}

TEST_F(AdSlotSizeDriverTest, EveryQuadSharesTheUnlitDefaultMaterial) {
    auto& a = e.createObject("A");
    a.addComponent<AdSlotSizeDriver>().CreateQuadAdSlot(1, 1);
    auto& b = e.createObject("B");
    b.addComponent<AdSlotSizeDriver>().CreateQuadAdSlot(2, 1);
    const auto& material = a.getComponent<engine::MeshRenderer>()->sharedMaterial();
    ASSERT_TRUE(material);
    // The materials are shared pointers, so equality means the very same object. Loading the path
    // again has to return the instance the quad already uses.
    EXPECT_EQ(material, e.extension<engine::Resources>().loadMaterial("Materials/v_Default"));
    EXPECT_EQ(b.getComponent<engine::MeshRenderer>()->sharedMaterial(), material) << "shared, not copied";
    EXPECT_TRUE(material->unlit) << "an ad reads the same in any light";
    EXPECT_EQ(material->color, engine::Color::white());
}

TEST_F(AdSlotSizeDriverTest, WithoutTheMaterialResourceTheQuadHasNoMaterial) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto empty = std::filesystem::temp_directory_path() / ("racer-no-materials-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    // Replaces the folder from SetUp before the quad is built, so the material lookup finds
    // nothing. The quad must still get its full geometry.
    e.application().assetsRoot = empty;
    auto& o = e.createObject("Quad");
    o.addComponent<AdSlotSizeDriver>().CreateQuadAdSlot(3, 2);
    EXPECT_FALSE(o.getComponent<engine::MeshRenderer>()->sharedMaterial());
    EXPECT_EQ(boundsOf(o), (Bounds{{0, 0, 0}, {3, 2, 0}}));
    std::filesystem::remove_all(empty);
}

TEST_F(AdSlotSizeDriverTest, TheDecorationsSitAtTheCornersAndBelow) {
    const float w = 6, h = 5;
    auto& o = billboard(w, h);
    ASSERT_EQ(o.transform().childCount(), 3);
    auto& logo = o.transform().child(0).gameObject();
    auto& badge = o.transform().child(1).gameObject();
    auto& caption = o.transform().child(2).gameObject();
    EXPECT_EQ(logo.name(), "logo");
    EXPECT_EQ(badge.name(), "AdChoices");
    EXPECT_EQ(caption.name(), "text");

    // With w = 6 and h = 5 the logo covers x 0 to 0.5 and the badge x 5.5 to 6, both y 4.5 to 5.
    // The quads face minus z, so z = -0.001 puts them just in front of the surface.
    const Bounds l = boundsOf(logo);
    expectNear(l.min, {0, h - 0.5f, -0.001f}, "logo min");
    expectNear(l.max, {0.5f, h, -0.001f}, "logo max");
    const Bounds a = boundsOf(badge);
    expectNear(a.min, {w - 0.5f, h - 0.5f, -0.001f}, "AdChoices min");
    expectNear(a.max, {w, h, -0.001f}, "AdChoices max");
    // Both are quads made by a driver of their own, but without decorations: they have no
    // children, so the building does not recurse.
    for (auto* quad : {&logo, &badge}) {
        EXPECT_TRUE(quad->getComponent<AdSlotSizeDriver>()) << quad->name();
        EXPECT_EQ(quad->transform().childCount(), 0) << quad->name();
        EXPECT_EQ(quad->transform().localScale(), Vector3::one()) << quad->name();
    }

    // The caption: transparent, empty, middle-centre, half a unit high, on a trigger.
    const auto* text = caption.getComponent<engine::TextMesh>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "");
    EXPECT_EQ(text->characterSize, 0.5f);
    EXPECT_EQ(text->anchor, engine::TextAnchor::MiddleCenter);
    EXPECT_EQ(text->color, (engine::Color{1, 1, 1, 0}));
    const auto* box = caption.getComponent<engine::BoxCollider>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isTrigger());
    EXPECT_FALSE(caption.getComponent<engine::MeshRenderer>());
    // Its own bounds before the move, at the billboard's origin.
    auto& probe = e.createObject("probe");
    auto& probeText = probe.addComponent<engine::TextMesh>();
    probeText.characterSize = 0.5f;
    probeText.anchor = engine::TextAnchor::MiddleCenter;
    // The expected height comes from an equal, empty text left at the origin, not from a fixed
    // number, so the test does not depend on how the engine measures text.
    expectNear(caption.transform().position(), {w / 2, -probeText.bounds().min.y, 0}, "caption");
}

// Away from the origin the formulas stay as they are: the icon follows the left edge, the other
// coordinates are offsets, and z is always the world's -0.001.
TEST_F(AdSlotSizeDriverTest, AwayFromTheOriginTheFormulasApplyUnchanged) {
    const float w = 4, h = 2;
    auto& o = billboard(w, h, {10, 5, 3});
    // Only x takes the billboard's position: the logo is expected at (10, 1.5, -0.001), although
    // the billboard stands at y 5 and z 3.
    expectNear(o.transform().child(0).position(), {10, h - 0.5f, -0.001f}, "logo");
    expectNear(o.transform().child(1).position(), {w - 0.5f, h - 0.5f, -0.001f}, "AdChoices");
    const Vector3 caption = o.transform().child(2).position();
    // Half of the sum of the position and the width, here (10 + 4) * 0.5 = 7.
    EXPECT_NEAR(caption.x, (10 + w) * 0.5f, 1e-5f);
    EXPECT_NEAR(caption.z, 3, 1e-5f) << "the caption keeps the billboard's z";
}

TEST_F(AdSlotSizeDriverTest, BuildingTheDecorationsWithoutAQuadFailsAndKeepsWhatWasMade) {
    auto& o = e.createObject("Bare");
    auto& driver = o.addComponent<AdSlotSizeDriver>();
    // The child is created before the missing quad is noticed, and the exception does not remove
    // it. The same holds for createAdChoicesLogo, which leaves the second child.
    EXPECT_THROW(driver.createLogo(), std::logic_error);
    ASSERT_EQ(o.transform().childCount(), 1);
    EXPECT_EQ(o.transform().child(0).gameObject().name(), "logo");
    EXPECT_THROW(driver.createAdChoicesLogo(), std::logic_error);
    EXPECT_EQ(o.transform().childCount(), 2);
}

TEST_F(AdSlotSizeDriverTest, ASecondCreateLogoAddsASecondSetAfterTheFirst) {
    auto& o = billboard(3, 2);
    // Nothing looks for existing decorations, so calling it twice doubles them, and the new set
    // goes behind the old one.
    o.getComponent<AdSlotSizeDriver>()->createLogo();
    ASSERT_EQ(o.transform().childCount(), 6);
    const char* names[] = {"logo", "AdChoices", "text", "logo", "AdChoices", "text"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(o.transform().child(i).gameObject().name(), names[i]) << i;
}

// One run of the keeper: the scale it starts from, the scale set from outside, and the scale
// expected after the next frame.
struct ScaleCase {
    const char* name;
    Vector3 base;
    Vector3 set;
    Vector3 kept;
};

// The axes are tried in the order x, y, z, and the first changed one gives the factor, its new
// value divided by its base value. The result is the whole base times that factor. From base {1,
// 2, 1} to {1, 4, 3}, y gives 4 / 2 = 2 and the result is {2, 4, 2}; the 3 in z is dropped.
TEST_F(AdSlotSizeDriverTest, TheScaleKeeperScalesAllAxesByTheFirstChangedOne) {
    const ScaleCase cases[] = {
        {"x changed", {1, 1, 1}, {2, 1, 1}, {2, 2, 2}},
        {"y first of two changed", {1, 2, 1}, {1, 4, 3}, {2, 4, 2}},
        {"z changed", {2, 2, 4}, {2, 2, 2}, {1, 1, 2}},
        {"back to the base", {1, 2, 1}, {1, 2, 1}, {1, 2, 1}},
    };
    for (const ScaleCase& c : cases) {
        auto& o = e.createObject(c.name);
        o.transform().setLocalScale(c.base);
        o.addComponent<AdSlotSizeDriver>();
        // The driver needs this frame to take the base scale. Without it the scale set below would
        // itself become the base.
        e.step(kFrame);
        EXPECT_EQ(o.transform().localScale(), c.base) << c.name << ": nothing changed yet";
        o.transform().setLocalScale(c.set);
        e.step(kFrame);
        expectNear(o.transform().localScale(), c.kept, c.name);
        // The corrected scale must be stable: another frame may not apply the factor again.
        e.step(kFrame);
        expectNear(o.transform().localScale(), c.kept, std::string(c.name) + ", a frame later");
    }
}

// Shows that two scales are remembered. A change is found against the last kept scale, while the
// factor is taken from the original base.
TEST_F(AdSlotSizeDriverTest, TheScaleKeeperFollowsBackAndForthFromTheSameBase) {
    auto& o = e.createObject("Billboard");
    o.transform().setLocalScale({1, 2, 1});
    o.addComponent<AdSlotSizeDriver>();
    e.step(kFrame);
    o.transform().setLocalScale({3, 2, 1});
    e.step(kFrame);
    expectNear(o.transform().localScale(), {3, 6, 3}, "x to 3");
    // The last kept scale is {3, 6, 3}, so x is unchanged and y is the first difference. Its
    // factor is 2 / 2 = 1, which brings back the base. Compared with the base instead, x would
    // have given {3, 6, 3} again.
    o.transform().setLocalScale({3, 2, 3});
    e.step(kFrame);
    expectNear(o.transform().localScale(), {1, 2, 1}, "y back to the base's 2");
    o.transform().setLocalScale({1, 2, 1});
    e.step(kFrame);
    expectNear(o.transform().localScale(), {1, 2, 1}, "the base itself");
}

TEST_F(AdSlotSizeDriverTest, TheScaleKeeperWaitsForTheChangedFlag) {
    auto& o = e.createObject("Billboard");
    o.addComponent<AdSlotSizeDriver>();
    e.step(kFrame);
    o.transform().setLocalScale({2, 1, 1});
    // Setting the scale raised the flag, so it is lowered by hand to show that the keeper looks at
    // the flag before it looks at the scale.
    o.transform().setHasChanged(false);
    e.step(kFrame);
    EXPECT_EQ(o.transform().localScale(), (Vector3{2, 1, 1})) << "no changed flag, no keeping";
    EXPECT_FALSE(o.transform().hasChanged()) << "the keeper leaves the flag alone";
    // A move is enough to raise the flag. The keeper then finds the uneven scale still waiting and
    // corrects it to {2, 2, 2}.
    o.transform().setLocalPosition({0, 1, 0});
    e.step(kFrame);
    EXPECT_EQ(o.transform().localScale(), (Vector3{2, 2, 2})) << "any change raises the flag";
    EXPECT_TRUE(o.transform().hasChanged()) << "and the keeper does not lower it";
}

TEST_F(AdSlotSizeDriverTest, AScaleChangedWhileDisabledBecomesTheNewBase) {
    auto& o = e.createObject("Billboard");
    auto& driver = o.addComponent<AdSlotSizeDriver>();
    e.step(kFrame);
    driver.setEnabled(false);
    o.transform().setLocalScale({1, 3, 1});
    e.step(kFrame);
    EXPECT_EQ(o.transform().localScale(), (Vector3{1, 3, 1})) << "a disabled keeper keeps nothing";
    // Enabling again makes the keeper start over from the present scale. With the old base {1, 1,
    // 1} it would have turned {1, 3, 1} into {3, 3, 3}.
    driver.setEnabled(true);
    e.step(kFrame);
    EXPECT_EQ(o.transform().localScale(), (Vector3{1, 3, 1})) << "the new base";
    // x gives 2 / 1 = 2 and the new base {1, 3, 1} becomes {2, 6, 2}.
    o.transform().setLocalScale({2, 3, 1});
    e.step(kFrame);
    expectNear(o.transform().localScale(), {2, 6, 2}, "proportional to the new base");
}

}  // namespace
