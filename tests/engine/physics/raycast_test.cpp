/*
 * Checks what a ray reports: the point, normal and distance, which collider wins, and how soon a
 * change in the scene is noticed. Most tests build a few objects, step once so the world takes
 * them in, and compare the name that hitBelow returns. A table of scene changes feeds one
 * parameterised test that casts directly after the change and again after a step. The remaining
 * tests cover triangle meshes, convex hulls and static colliders that are moved or scaled, where
 * the cast follows a step.
 */
#include "engine/physics/mesh_collider.hpp"
#include "physics_fixture.hpp"

using engine::Vector3;

namespace {

class RaycastTest : public physicstest::PhysicsTest {
protected:
    const Vector3 down{0, -1, 0};

    // The name of the object hit straight down from `origin`, or "" for a miss.
    std::string hitBelow(Vector3 origin, float range = 100) {
        engine::RaycastHit hit;
        // The hit is read only when the cast succeeds, so a miss never touches its collider
        // pointer.
        return world.raycast(origin, down, range, hit) ? hit.collider->gameObject().name() : "";
    }
};

TEST_F(RaycastTest, ReportsPointNormalDistanceAndTheTaggedCollider) {
    ground();
    engine.step(physicstest::kFrame);
    engine::RaycastHit hit;
    // The direction has length 2 on purpose. The expected distance is still 3, from y = 3 to the
    // ground's top at 0, so distance is in world units and not in multiples of the direction.
    ASSERT_TRUE(world.raycast({2, 3, 1}, {0, -2, 0}, 10, hit));
    EXPECT_NEAR((hit.point - Vector3{2, 0, 1}).magnitude(), 0, 1e-4f);
    EXPECT_NEAR((hit.normal - Vector3{0, 1, 0}).magnitude(), 0, 1e-3f);
    EXPECT_NEAR(hit.distance, 3, 1e-4f);
    EXPECT_EQ(hit.collider->gameObject().tag(), "ground");
}

TEST_F(RaycastTest, StopsShortOfMaxDistance) {
    ground();
    engine.step(physicstest::kFrame);
    // The ground is exactly 3 below the origin: a range of 2.9 ends 0.1 above it, 3.1 reaches it.
    EXPECT_EQ(hitBelow({0, 3, 0}, 2.9f), "");
    EXPECT_EQ(hitBelow({0, 3, 0}, 3.1f), "Ground");
}

TEST_F(RaycastTest, PassesThroughTriggers) {
    ground();
    // Fills y from 0.5 to 1.5 right across the ray, so a solid box here would be hit before the
    // ground.
    trigger("Gate", {0, 1, 0}, {4, 1, 4});
    engine.step(physicstest::kFrame);
    EXPECT_EQ(hitBelow({0, 3, 0}), "Ground");
}

TEST_F(RaycastTest, IgnoresTheColliderItStartsIn) {
    ground();
    box("Crate", {0, 1, 0}, {1, 1, 1});
    body("Car", {5, 1, 0}, {2, 1, 4});
    engine.step(physicstest::kFrame);
    EXPECT_EQ(hitBelow({0, 3, 0}), "Crate");
    // The crate spans 0.5 to 1.5, so 1.2 is inside it and the ray must carry on to the ground. The
    // next line asks the same of a collider that belongs to a body.
    EXPECT_EQ(hitBelow({0, 1.2f, 0}), "Ground");
    EXPECT_EQ(hitBelow({5, 1.2f, 0}), "Ground");
}

TEST_F(RaycastTest, ChildColliderOfABodyReportsItsOwnObject) {
    auto& rb = body("Car", {0, 1, 0}, {2, 1, 4});
    // Kinematic, so the step does not let the car fall and the roof's top stays at 2 + 0.25 =
    // 2.25.
    rb.setKinematic(true);
    auto& roof = box("Roof", {0, 2, 0}, {1, 0.5f, 1}, &rb.gameObject());
    roof.gameObject().setTag("AI1");
    engine.step(physicstest::kFrame);
    engine::RaycastHit hit;
    ASSERT_TRUE(world.raycast({0, 5, 0}, down, 10, hit));
    EXPECT_EQ(hit.collider->gameObject().tag(), "AI1");
    EXPECT_NEAR(hit.point.y, 2.25f, 1e-3f);
    // At x = 0.8 the ray passes the roof, which ends at 0.5, but still meets the car, which ends
    // at 1.
    EXPECT_EQ(hitBelow({0.8f, 5, 0}), "Car");
}

TEST_F(RaycastTest, SwitchedOffCollidersAreMissedAtOnce) {
    ground();
    auto& crate = box("Crate", {0, 1, 0}, {1, 1, 1});
    engine.step(physicstest::kFrame);
    // No step follows before the cast: switching off has to count at once.
    crate.setEnabled(false);
    EXPECT_EQ(hitBelow({0, 3, 0}), "Ground");
    crate.setEnabled(true);
    engine.step(physicstest::kFrame);
    EXPECT_EQ(hitBelow({0, 3, 0}), "Crate");
    // Switching off the whole object must hide the collider just as disabling the component did.
    crate.gameObject().setActive(false);
    EXPECT_EQ(hitBelow({0, 3, 0}), "Ground");
}

TEST_F(RaycastTest, ACastSeesWhatWasSwitchedOnOrOffBeforeIt) {
    ground();
    auto& crate = box("Crate", {0, 1, 0}, {1, 1, 1});
    engine.step(physicstest::kFrame);
    EXPECT_EQ(hitBelow({0, 3, 0}), "Crate");
    crate.setEnabled(false);
    EXPECT_EQ(hitBelow({0, 3, 0}), "Ground");
    // Tops out at 2.1, above the crate's 1.5, and no step has run since it was made. A cast that
    // knew only the scene of the last step would report the ground.
    auto& lid = box("Lid", {0, 2, 0}, {1, 0.2f, 1});
    EXPECT_EQ(hitBelow({0, 3, 0}), "Lid") << "a collider made since the last step";
    // Two changes at once and still no step: the lid must vanish and the crate return for the same
    // cast.
    lid.gameObject().setActive(false);
    crate.setEnabled(true);
    EXPECT_EQ(hitBelow({0, 3, 0}), "Crate");
}

TEST_F(RaycastTest, TheSameRayAfterAStepSeesABodyWhereItIsNow) {
    ground();
    auto& rb = body("Ball", {0, 5, 0}, {1, 1, 1});
    engine.step(physicstest::kFrame);
    engine::RaycastHit first, again, later;
    ASSERT_TRUE(world.raycast({0, 10, 0}, down, 20, first));
    // The same ray with nothing changed in between must give exactly the same distance, hence the
    // exact comparison below.
    ASSERT_TRUE(world.raycast({0, 10, 0}, down, 20, again));
    EXPECT_EQ(again.distance, first.distance);
    run(0.5f);
    // Identical to the first ray, so an answer kept from before the steps would show up as an
    // unchanged distance.
    ASSERT_TRUE(world.raycast({0, 10, 0}, down, 20, later));
    EXPECT_EQ(later.collider, &*rb.gameObject().getComponent<engine::BoxCollider>());
    EXPECT_GT(later.distance, first.distance + 0.5f) << "the ball has fallen";
}

// Whatever switches a collider on or off for rays counts for the very next cast, with no step in
// between and whether or not a cast came just before it; undone before the cast, it changes nothing.
struct SceneChange {
    // Becomes the test's name suffix, so it must be unique and use only characters GoogleTest
    // accepts in names.
    const char* name;
    // The crate sits on a shelf; `store` is an object that is switched off.
    void (*before)(engine::BoxCollider& crate, engine::GameObject& shelf, engine::GameObject& store);  // before a step
    // Plain function pointers, so the lambdas in the table may not capture; what they need comes
    // in as arguments.
    void (*after)(engine::BoxCollider& crate, engine::GameObject& shelf, engine::GameObject& store);   // after it
    const char* hit;  // by a ray down past the crate's edge
};

void nothing(engine::BoxCollider&, engine::GameObject&, engine::GameObject&) {}

// The rows up to SwitchedOffAndOnAgain start with the crate in the ray's way and pass nothing as
// the first function. The rows from Enabled on first take the crate out of the way, then bring it
// back, so they expect the crate.
const SceneChange kSceneChanges[] = {
    {"Disabled", nothing, [](auto& crate, auto&, auto&) { crate.setEnabled(false); }, "Ground"},
    {"ItsObjectSwitchedOff", nothing, [](auto& crate, auto&, auto&) { crate.gameObject().setActive(false); }, "Ground"},
    {"AParentSwitchedOff", nothing, [](auto&, auto& shelf, auto&) { shelf.setActive(false); }, "Ground"},
    {"MovedUnderAnInactiveParent", nothing,
     [](auto& crate, auto&, auto& store) { crate.transform().setParent(&store.transform()); }, "Ground"},
    {"MadeATrigger", nothing, [](auto& crate, auto&, auto&) { crate.setTrigger(true); }, "Ground"},
    {"Shrunk", nothing,
     [](auto& crate, auto&, auto&) {
         // Half the width is now 0.25, so the ray at x = 0.4 misses the crate; at full size the
         // half width of 0.5 catches it.
         crate.setSize({0.5f, 1, 0.5f});
     },
     "Ground"},
    {"SwitchedOffAndOnAgain", nothing,
     [](auto& crate, auto& shelf, auto&) {
         // Both switches are undone before the cast, so the net change is none and the crate must
         // still be hit.
         crate.setEnabled(false);
         shelf.setActive(false);
         shelf.setActive(true);
         crate.setEnabled(true);
     },
     "Crate"},
    {"Enabled", [](auto& crate, auto&, auto&) { crate.setEnabled(false); },
     [](auto& crate, auto&, auto&) { crate.setEnabled(true); }, "Crate"},
    {"AParentSwitchedOn", [](auto&, auto& shelf, auto&) { shelf.setActive(false); },
     [](auto&, auto& shelf, auto&) { shelf.setActive(true); }, "Crate"},
    {"MovedOutOfAnInactiveParent",
     [](auto& crate, auto&, auto& store) { crate.transform().setParent(&store.transform()); },
     [](auto& crate, auto& shelf, auto&) { crate.transform().setParent(&shelf.transform()); }, "Crate"},
    {"ATriggerNoMore", [](auto& crate, auto&, auto&) { crate.setTrigger(true); },
     [](auto& crate, auto&, auto&) { crate.setTrigger(false); }, "Crate"},
    {"Grown",
     [](auto& crate, auto&, auto&) {
         crate.setSize({0.5f, 1, 0.5f});
     },
     [](auto& crate, auto&, auto&) {
         // Back to a half width of 0.5, which reaches the ray at x = 0.4 again.
         crate.setSize({1, 1, 1});
     },
     "Crate"},
};

class RaycastAfterAChange : public RaycastTest, public ::testing::WithParamInterface<SceneChange> {};

TEST_P(RaycastAfterAChange, CountsForTheNextCast) {
    ground();
    auto& shelf = engine.createObject("Shelf");
    auto& store = engine.createObject("Store");
    // Switched off before a row can move the crate under it, so that the move alone makes the
    // crate inactive.
    store.setActive(false);
    auto& crate = box("Crate", {0, 1, 0}, {1, 1, 1}, &shelf);
    const SceneChange& change = GetParam();
    change.before(crate, shelf, store);
    engine.step(physicstest::kFrame);
    // Casting just before the change matters: if the world kept anything from this cast, the
    // change has to invalidate it. The value itself differs by row, so it is only compared with
    // the repeat.
    const std::string unchanged = hitBelow({0.4f, 3, 0});
    EXPECT_EQ(hitBelow({0.4f, 3, 0}), unchanged) << "a second cast with nothing changed";
    change.after(crate, shelf, store);
    // No step since the change, which is the point of the test.
    EXPECT_EQ(hitBelow({0.4f, 3, 0}), change.hit);
    // The step must agree with the earlier answer rather than bring back the old state.
    engine.step(physicstest::kFrame);
    EXPECT_EQ(hitBelow({0.4f, 3, 0}), change.hit) << "after the next step";
}

INSTANTIATE_TEST_SUITE_P(Changes, RaycastAfterAChange, ::testing::ValuesIn(kSceneChanges),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A unit cube as eight corners and twelve triangles.
std::shared_ptr<engine::CollisionMesh> cubeMesh() {
    auto mesh = std::make_shared<engine::CollisionMesh>();
    // The low three bits of i choose the sign of x, y and z: i = 5 is binary 101, giving (0.5,
    // -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        mesh->vertices.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    // Two triangles a face, tied to the corner numbering above. The first six indices use corners
    // 0 to 3, the face at z = -0.5; then come z = 0.5, y = -0.5, y = 0.5, x = -0.5 and x = 0.5.
    mesh->triangles = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    return mesh;
}

TEST_F(RaycastTest, HitsTriangleMeshesAndConvexHulls) {
    auto& plane = engine.createObject("Plane");
    // Stretches the quad from 1 to 100 each way, so the ray at x = 50, z = 50 hits only if the
    // object's scale reaches the mesh.
    plane.transform().setLocalScale({100, 1, 100});
    auto quad = std::make_shared<engine::CollisionMesh>();
    quad->vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    quad->triangles = {0, 2, 1, 0, 3, 2};
    plane.addComponent<engine::MeshCollider>().setMesh(quad);

    auto& hull = engine.createObject("Hull");
    hull.transform().setPosition({20, 1, 0});
    // Doubles the unit cube: around (20, 1, 0) it fills x from 19 to 21 and y from 0 to 2, hence
    // the expected hit at y = 2.
    hull.transform().setLocalScale({2, 2, 2});
    auto& convex = hull.addComponent<engine::MeshCollider>();
    convex.setMesh(cubeMesh());
    convex.setConvex(true);
    engine.step(physicstest::kFrame);

    engine::RaycastHit hit;
    ASSERT_TRUE(world.raycast({50, 2.5f, 50}, down, 10, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Plane");
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    ASSERT_TRUE(world.raycast({20.5f, 5, 0}, down, 10, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Hull");
    EXPECT_NEAR(hit.point.y, 2, 1e-3f);
    EXPECT_EQ(hitBelow({20.5f, 1.5f, 0}), "Plane");  // starts inside the hull
}

// A billboard's quad carries a convex collider that is never given a mesh: it has no shape, so
// rays and bodies pass; given a mesh later, it takes that shape at the next step.
TEST_F(RaycastTest, AConvexColliderWithoutAMeshHasNoShapeUntilItGetsOne) {
    ground();
    auto& slot = engine.createObject("Slot");
    slot.transform().setPosition({0, 1, 0});
    auto& convex = slot.addComponent<engine::MeshCollider>();
    convex.setConvex(true);
    auto& falling = body("Crate", {0, 4, 0}, {0.5f, 0.5f, 0.5f});
    // Long enough for the crate to fall past the slot at y = 1 and settle with its centre at half
    // its height, 0.25.
    run(1.5f);
    EXPECT_EQ(hitBelow({0, 3, 0}), "Crate") << "the crate fell through the slot's collider";
    EXPECT_NEAR(falling.transform().position().y, 0.25f, 0.05f);
    // Takes the crate out of the ray's way, so the ground below shows that the slot still has no
    // shape.
    falling.gameObject().setActive(false);
    engine.step(physicstest::kFrame);
    EXPECT_EQ(hitBelow({0, 3, 0}), "Ground");

    convex.setMesh(cubeMesh());
    // The step is what gives the collider its new shape, from 0.5 to 1.5 in height.
    engine.step(physicstest::kFrame);
    EXPECT_EQ(hitBelow({0, 3, 0}), "Slot");
}

TEST_F(RaycastTest, MovedStaticColliderIsHitWhereItIsNow) {
    auto& crate = box("Crate", {0, 1, 0}, {1, 1, 1});
    engine.step(physicstest::kFrame);
    crate.transform().setPosition({5, 1, 0});
    engine.step(physicstest::kFrame);
    EXPECT_EQ(hitBelow({0, 3, 0}), "");
    EXPECT_EQ(hitBelow({5, 3, 0}), "Crate");
    // Moved by its parent: it follows too, also after steps in which nothing moved.
    auto& shelf = engine.createObject("Shelf");
    crate.transform().setParent(&shelf.transform(), true);
    // Takes in the new parent first, so that the next step has only the parent's move to notice.
    engine.step(physicstest::kFrame);
    shelf.transform().setPosition({0, 0, 8});
    engine.step(physicstest::kFrame);
    EXPECT_EQ(hitBelow({5, 3, 0}), "");
    EXPECT_EQ(hitBelow({5, 3, 8}), "Crate");
    // A step in which nothing moved must not put the crate back at an earlier place.
    engine.step(physicstest::kFrame);
    EXPECT_EQ(hitBelow({5, 3, 8}), "Crate");
}

// Of many static colliders, those that moved or were scaled (themselves or by a parent) are
// where they are now at the next step, the others stay.
TEST_F(RaycastTest, OfManyStaticCollidersTheMovedAndScaledOnesFollow) {
    auto& row = engine.createObject("Row");
    std::vector<engine::BoxCollider*> crates;
    // Crates stand 3 apart and are 1 wide, so a ray down one crate's middle cannot touch its
    // neighbour.
    for (int i = 0; i < 10; ++i)
        crates.push_back(&box("Crate" + std::to_string(i), {3.0f * static_cast<float>(i), 1, 0}, {1, 1, 1}, &row));
    engine.step(physicstest::kFrame);
    crates[2]->transform().setPosition({6, 1, 5});
    // Crate7 is centred at x = 21 and now spans 20 to 22. The ray at 21.8 would miss it at its old
    // width, which ended at 21.5.
    crates[7]->transform().setLocalScale({2, 1, 2});
    engine.step(physicstest::kFrame);
    EXPECT_EQ(hitBelow({6, 3, 0}), "");
    EXPECT_EQ(hitBelow({6, 3, 5}), "Crate2");
    EXPECT_EQ(hitBelow({21.8f, 3, 0}), "Crate7") << "scaled twice as wide";
    EXPECT_EQ(hitBelow({3, 3, 0}), "Crate1");
    // Halves z for the whole row: Crate2 goes from z = 5 to 2.5, while the crates at z = 0 keep
    // their places.
    row.transform().setLocalScale({1, 1, 0.5f});
    engine.step(physicstest::kFrame);
    EXPECT_EQ(hitBelow({6, 3, 5}), "") << "pulled in by its parent's scale";
    EXPECT_EQ(hitBelow({6, 3, 2.5f}), "Crate2");
    EXPECT_EQ(hitBelow({27, 3, 0}), "Crate9");
}

}  // namespace
