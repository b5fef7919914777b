/*
 * Checks rotation math, transform hierarchies and the list of active descendants. The hierarchy
 * tests build small object trees in an Engine of their own, write at one level and read at
 * another, because world values come from the parent chain. Expected numbers rest on +z as
 * forward, +x as right and angles in degrees. Two separate signs of change are followed: a count
 * that rises, and a flag that stays up until it is lowered. Poses worked out by hand are compared
 * with a tolerance, kept world values exactly.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/node_list.hpp"

namespace {

using engine::Quaternion;
using engine::Vector3;

// The tolerance is absolute and applies to each component on its own, so larger values such as
// angles in degrees need a wider one.
void expectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, PositiveTurnAboutUpTurnsRight) {
    expectNear(Quaternion::euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    // A yaw of -30 degrees gives x = sin(-30) = -0.5 and z = cos(-30) = 0.866.
    expectNear(Quaternion::euler(0, -30, 0) * Vector3::forward(), {-0.5f, 0, 0.8660254f});
}

TEST(Math, EulerRoundTrip) {
    // Different angle triples can describe one rotation, as {350, 5, 185} may come back in another
    // form, so the rotations are compared and not the angles.
    for (Vector3 angles : {Vector3{10, 20, 30}, Vector3{0, 270, 0}, Vector3{350, 5, 185}, Vector3{45, 0, 0}}) {
        Vector3 back = Quaternion::euler(angles).eulerAngles();
        Quaternion a = Quaternion::euler(angles), b = Quaternion::euler(back);
        // Same rotation (either sign of the quaternion).
        float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
        // For unit quaternions this product is the cosine of half the angle between the two
        // rotations, so 1 means they agree.
        EXPECT_NEAR(d, 1.0f, 1e-5f) << angles.x << "," << angles.y << "," << angles.z;
    }
    // Here the pitch is far from 90 degrees and no angle is near the wrap at 0 or 360, so the very
    // same triple is expected back.
    expectNear(Quaternion::euler(10, 20, 30).eulerAngles(), {10, 20, 30}, 1e-3f);
}

TEST(Math, PingPongAndRoundToEven) {
    EXPECT_FLOAT_EQ(engine::mathf::pingPong(0.04f, 20), 0.04f);
    // With length 20 the value climbs to 20 and falls back: 25 is 5 past the top, giving 15, and
    // 45 is 5 into the next round of 40, giving 5.
    EXPECT_FLOAT_EQ(engine::mathf::pingPong(25, 20), 15);
    EXPECT_FLOAT_EQ(engine::mathf::pingPong(45, 20), 5);
    // Halves go to the even neighbour, so 12.5 goes down while 13.5 goes up; rounding halves away
    // from zero would give 13 and -3 here.
    EXPECT_EQ(engine::mathf::roundToEven(12.5f), 12);
    EXPECT_EQ(engine::mathf::roundToEven(13.5f), 14);
    EXPECT_EQ(engine::mathf::roundToEven(-2.5f), -2);
}

TEST(TransformTest, WorldValuesFollowParentChain) {
    engine::Engine e;
    auto& parent = e.createObject("p");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setLocalEulerAngles({0, 90, 0});
    parent.transform().setLocalScale({2, 2, 2});
    auto& child = e.createObject("c", &parent);
    child.transform().setLocalPosition({0, 0, 1});
    // Scale comes first, then turn, then move: (0, 0, 1) doubles to (0, 0, 2), the 90 degree yaw
    // makes it (2, 0, 0), and the parent's place adds 10 to x.
    expectNear(child.transform().position(), {12, 0, 0});
    expectNear(child.transform().forward(), Vector3::right());
    expectNear(parent.transform().inverseTransformPoint({12, 0, 0}), {0, 0, 1});
    child.transform().setPosition({10, 4, 0});
    // The way back from world to local: (10, 4, 0) less the parent's place is (0, 4, 0), the yaw
    // leaves the up axis alone, and dividing by the scale of 2 gives (0, 2, 0).
    expectNear(child.transform().localPosition(), {0, 2, 0});
}

TEST(TransformTest, TheChangeCountRisesWithEveryChangeOfItselfOrAParent) {
    engine::Engine e;
    auto& parent = e.createObject("p");
    auto& child = e.createObject("c", &parent);
    auto& other = e.createObject("o");
    auto count = [&] { return child.transform().changeCount(); };
    std::uint64_t seen = count();
    // Each call also moves the mark to the current count, so a check judges only the writes since
    // the check before it. Two calls after one write would give true, then false.
    auto rose = [&] {
        const bool up = count() > seen;
        seen = count();
        return up;
    };
    child.transform().setLocalPosition({1, 0, 0});
    EXPECT_TRUE(rose());
    parent.transform().setLocalEulerAngles({0, 90, 0});
    EXPECT_TRUE(rose()) << "a parent's turn moves the child";
    parent.transform().setLocalScale({2, 2, 2});
    EXPECT_TRUE(rose());
    // This has to stand before the re-parenting below: from then on `other` is the child's parent,
    // and moving it would count.
    other.transform().setPosition({5, 0, 0});
    EXPECT_FALSE(rose()) << "an unrelated object";
    child.transform().setParent(&other.transform());
    EXPECT_TRUE(rose());
    child.transform().setHasChanged(false);
    EXPECT_FALSE(rose()) << "lowering the flag is not a change";
}

// World values are kept between changes: each read must equal a fresh walk of the chain.
TEST(TransformTest, KeptWorldValuesFollowEveryChangeUpTheChain) {
    engine::Engine e;
    auto& top = e.createObject("top");
    auto& middle = e.createObject("middle", &top);
    auto& leaf = e.createObject("leaf", &middle);
    auto& other = e.createObject("other");
    top.transform().setPosition({3, 1, -2});
    middle.transform().setLocalPosition({0, 2, 5});
    middle.transform().setLocalEulerAngles({0, 30, 0});
    leaf.transform().setLocalPosition({1, 0, 1});
    other.transform().setPosition({-7, 0, 4});
    other.transform().setLocalEulerAngles({10, 0, 0});
    // Compares one link of the chain: the parent's world value applied to the local one. Exact
    // equality is asked for, so a kept value has to come from the same arithmetic in the same
    // order; a reordered formula could fail by rounding alone.
    auto expectFresh = [](const engine::Transform& t, const char* after) {
        const Vector3 p = t.position();
        const Vector3 walked = t.parent() ? t.parent()->transformPoint(t.localPosition()) : t.localPosition();
        EXPECT_EQ(p.x, walked.x) << after;
        EXPECT_EQ(p.y, walked.y) << after;
        EXPECT_EQ(p.z, walked.z) << after;
        const Quaternion q = t.rotation();
        const Quaternion chained = t.parent() ? t.parent()->rotation() * t.localRotation() : t.localRotation();
        EXPECT_EQ(q.x, chained.x) << after;
        EXPECT_EQ(q.w, chained.w) << after;
    };
    // Reading once before the first change matters: it gives the transforms world values to keep,
    // which the later writes must then make stale.
    expectFresh(leaf.transform(), "first read");
    top.transform().setPosition({4, 1, -2});
    expectFresh(leaf.transform(), "the top moved");
    middle.transform().rotate({0, 15, 0});
    expectFresh(leaf.transform(), "the middle turned");
    top.transform().setLocalScale({2, 2, 2});
    expectFresh(leaf.transform(), "the top scaled");
    // With false the local values stay and the world pose changes, so the leaf, two levels below
    // the new parent, has to be worked out anew.
    middle.transform().setParent(&other.transform(), false);
    expectFresh(leaf.transform(), "the middle moved under another parent");
    // The leaf was just read under `other`, so its copy must not show those world values under
    // `top`. The copy's child is read before the copy itself.
    auto& copy = e.instantiate(middle, &top);
    expectFresh(copy.transform().child(0), "a copy's child, under the top");
    expectFresh(copy.transform(), "a copy, under the top");
    top.transform().setPosition({0, 0, 0});
    expectFresh(copy.transform().child(0), "the top moved again");
}

TEST(TransformTest, SetParentKeepsWorldPose) {
    engine::Engine e;
    auto& a = e.createObject("a");
    a.transform().setPosition({5, 0, 0});
    a.transform().setLocalEulerAngles({0, 45, 0});
    auto& b = e.createObject("b");
    b.transform().setPosition({1, 2, 3});
    // By default the world pose is kept: `a` is moved and turned by 45 degrees, so the local
    // values of `b` have to change for its world position to stay at (1, 2, 3).
    b.transform().setParent(&a.transform());
    expectNear(b.transform().position(), {1, 2, 3});
    EXPECT_EQ(&b.transform().parent()->gameObject(), &a);
    // Only objects without a parent are roots, so `b` left the list when it went under `a` and
    // returns to it when its parent is cleared.
    EXPECT_EQ(e.roots().size(), 1u);
    b.transform().setParent(nullptr, false);
    EXPECT_EQ(e.roots().size(), 2u);
}

TEST(TransformTest, LookAtAndRotate) {
    engine::Engine e;
    auto& cam = e.createObject("cam");
    cam.transform().setPosition({0, 0, -10});
    // The target lies 10 units along +x at the camera's own height, so the view direction is
    // exactly right and up stays vertical.
    cam.transform().lookAt({10, 0, -10});
    expectNear(cam.transform().forward(), Vector3::right());
    expectNear(cam.transform().up(), Vector3::up());
    auto& wheel = e.createObject("wheel");
    wheel.transform().rotate(Vector3::right(), 90);
    // A positive turn about the right axis tips forward downwards, from +z to -y.
    expectNear(wheel.transform().forward(), {0, -1, 0});
}

// The changed flag: raised by every kind of write, on the transform and below it, and only
// lowered by whoever watches it.
TEST(TransformTest, ChangedFlagIsRaisedByEveryWriteAndLoweredByTheWatcher) {
    engine::Engine e;
    auto& parent = e.createObject("parent");
    auto& child = e.createObject("child", &parent);
    auto& other = e.createObject("other");
    EXPECT_TRUE(parent.transform().hasChanged()) << "a new transform counts as changed";
    EXPECT_TRUE(child.transform().hasChanged());

    auto lowerAll = [&] {
        for (auto* t : {&parent.transform(), &child.transform(), &other.transform()}) t->setHasChanged(false);
    };
    lowerAll();
    e.step(1.0f / 60);
    EXPECT_FALSE(parent.transform().hasChanged()) << "a frame alone does not raise it";

    using Write = void (*)(engine::Transform&);
    // One row per way of writing, as lambdas without captures so that they convert to a plain
    // function pointer. The row that writes the scale back unchanged pins down that the flag
    // follows the write and not a difference in value. A new setter needs a row here to be
    // covered.
    const std::pair<const char*, Write> writes[] = {
        {"setLocalPosition",
         [](engine::Transform& t) {
             t.setLocalPosition({1, 0, 0});
         }},
        {"setPosition",
         [](engine::Transform& t) {
             t.setPosition({1, 2, 0});
         }},
        {"setLocalRotation", [](engine::Transform& t) { t.setLocalRotation(Quaternion::euler(0, 10, 0)); }},
        {"setRotation", [](engine::Transform& t) { t.setRotation(Quaternion::euler(0, 20, 0)); }},
        {"setLocalEulerAngles",
         [](engine::Transform& t) {
             t.setLocalEulerAngles({0, 30, 0});
         }},
        {"setEulerAngles",
         [](engine::Transform& t) {
             t.setEulerAngles({0, 40, 0});
         }},
        {"setLocalScale",
         [](engine::Transform& t) {
             t.setLocalScale({2, 2, 2});
         }},
        {"setLocalScale (same value)", [](engine::Transform& t) { t.setLocalScale(t.localScale()); }},
        {"rotate (self)",
         [](engine::Transform& t) {
             t.rotate({0, 5, 0});
         }},
        {"rotate (world)", [](engine::Transform& t) { t.rotate(Vector3::up(), 5, engine::Space::World); }},
        {"translate",
         [](engine::Transform& t) {
             t.translate({0, 0, 1});
         }},
        {"lookAt",
         [](engine::Transform& t) {
             t.lookAt({50, 0, 50});
         }},
    };
    for (const auto& [name, write] : writes) {
        lowerAll();
        write(parent.transform());
        EXPECT_TRUE(parent.transform().hasChanged()) << name;
        EXPECT_TRUE(child.transform().hasChanged()) << name << ": the child moved with its parent";
        EXPECT_FALSE(other.transform().hasChanged()) << name;
        // Needed again because the write to the parent has raised the child's flag as well;
        // without it the check on the child would pass whatever its own write did.
        lowerAll();
        write(child.transform());
        EXPECT_TRUE(child.transform().hasChanged()) << name;
        EXPECT_FALSE(parent.transform().hasChanged()) << name << ": a child's move leaves its parent";
    }

    lowerAll();
    child.transform().setParent(&other.transform(), false);
    EXPECT_TRUE(child.transform().hasChanged()) << "re-parenting";
    EXPECT_FALSE(other.transform().hasChanged());
    lowerAll();
    // The world pose stays the same here, yet the flag must rise, since the parent and with it the
    // meaning of the local values changed.
    child.transform().setParent(nullptr);
    EXPECT_TRUE(child.transform().hasChanged()) << "re-parenting, keeping the world pose";
}

TEST(NodeList, DepthFirstActiveOnlyWithoutTheParent) {
    engine::Engine e;
    auto& path = e.createObject("path");
    auto& n0 = e.createObject("n0", &path);
    auto& n0a = e.createObject("n0a", &n0);
    auto& off = e.createObject("off", &path);
    e.createObject("offChild", &off);
    // Only `off` itself is switched off; `offChild` must be left out because of its parent. `n1`
    // comes after it in the tree and shows that the walk goes on past the skipped branch.
    off.setActive(false);
    auto& n1 = e.createObject("n1", &path);
    std::vector<engine::Transform*> nodes;
    engine::collectActiveDescendants(path.transform(), nodes);
    // Depth first puts `n0a` straight after its parent and before `n1`; going level by level would
    // swap those two.
    std::vector<engine::Transform*> expected{&n0.transform(), &n0a.transform(), &n1.transform()};
    EXPECT_EQ(nodes, expected);
}

}  // namespace
