// The scenery round the circuits of the race scenes: solid buildings only, nothing on the road or the
// barriers, clear of the billboards, a few instanced kinds only, and each circuit its own look.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "engine/physics/box_collider.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/render/mesh_instances.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

using engine::Vector3;

// Adds measurements of the loaded scene to the race scene fixture. They need load() first, since
// they read the track and the objects under Circuit/Dressing. The parameter is a scene name and
// exists only in the TEST_P cases.
class Dressing : public racetest::RaceSceneTest, public testing::WithParamInterface<const char*> {
protected:
    // Distance to the nearest sampled centre point, with the height of p left out so that tall or
    // raised scenery is judged by where it stands. Measured to points and not to the segments
    // between them, it can come out slightly above the distance to the line.
    float roadDistance(Vector3 p) const {
        float best = 1e9f;
        for (Vector3 c : track.centre) best = std::min(best, Vector3::distance({p.x, 0, p.z}, c));
        return best;
    }
    // Takes direct children only, and equal names fall together, so count() on the result is 0 or
    // 1.
    std::set<std::string> kinds() {
        std::set<std::string> out;
        for (engine::Transform* t : object("Circuit/Dressing").transform().children())
            out.insert(t->gameObject().name());
        return out;
    }
};

// Visits the given object first and then everything under it, parents before children.
void forEachBelow(engine::Transform& t, const std::function<void(engine::GameObject&)>& visit) {
    visit(t.gameObject());
    for (engine::Transform* child : t.children()) forEachBelow(*child, visit);
}

TEST_P(Dressing, OnlyItsBuildingsAreSolidAndItIsDrawnAsAFewInstancedKinds) {
    load(GetParam());
    int kinds = 0, solids = 0;
    const std::set<std::string> buildings = {"Start Gantry", "Grandstand", "Pit Building"};
    forEachBelow(object("Circuit/Dressing").transform(), [&](engine::GameObject& o) {
        // A collider must sit on a child named "Solid" directly under one of the buildings, so a
        // solid tree or container fails here.
        if (o.getComponent<engine::BoxCollider>()) {
            ++solids;
            EXPECT_EQ(o.name(), "Solid") << o.path();
            EXPECT_TRUE(buildings.count(o.transform().parent()->gameObject().name())) << o.path();
        }
        EXPECT_FALSE(o.getComponent<engine::MeshCollider>()) << o.path();
        EXPECT_FALSE(o.getComponent<engine::MeshRenderer>()) << o.path() << ": drawn one by one";
        if (auto* copies = o.getComponent<engine::MeshInstances>()) {
            ++kinds;
            EXPECT_TRUE(copies->mesh && copies->material && !copies->poses.empty()) << o.path();
        }
    });
    EXPECT_GE(kinds, 5);
    EXPECT_LE(kinds, 12) << "each kind is a draw call of every camera";
    // The smallest sum is three for the gantry (two posts and a beam), one for a grandstand and
    // one for a pit building.
    EXPECT_GE(solids, 5) << "the gantry's posts and beam, a grandstand and a pit building";
}

TEST_P(Dressing, StandsBeyondTheBarriersAndClearOfTheBillboards) {
    load(GetParam());
    // Half the road, then 3 to the barrier and 1 for its thickness: with a road 12 wide, scenery
    // has to stand more than 10 from the centre line.
    const float barrier = track.roadWidth * 0.5f + 3 + 1;  // the barrier's outer face
    std::vector<Vector3> stands;
    for (engine::Transform* stand : object("Circuit/Billboards").transform().children())
        stands.push_back(stand->position());
    for (engine::Transform* t : object("Circuit/Dressing").transform().children()) {
        const std::string name = t->gameObject().name();
        if (name == "Start Gantry" || name == "Water") continue;  // over the road; beyond the quay
        const auto* copies = t->gameObject().getComponent<engine::MeshInstances>();
        ASSERT_TRUE(copies) << name;
        // Only these kinds are held to the distance from billboards. The prefix test takes in
        // every kind whose name begins with "Containers".
        const bool small = name == "Trees" || name == "Tyre Stacks" || name.rfind("Containers", 0) == 0;
        for (const engine::Matrix4x4& pose : copies->poses) {
            // The last column of a pose is its translation, so what is checked is the origin of
            // each copy, not the edges of its mesh.
            const Vector3 at{pose(0, 3), pose(1, 3), pose(2, 3)};
            EXPECT_GT(roadDistance(at), barrier) << name << " at " << at.x << ", " << at.z;
            if (!small) continue;
            for (Vector3 s : stands) EXPECT_GT(Vector3::distance({at.x, 0, at.z}, {s.x, 0, s.z}), 8) << name;
        }
    }
}

// Where a kind has a far stand-in it is cheaper than its mesh and keeps its outline: the same box
// round it, give or take a tenth of its size, so that the switch is hard to see.
TEST_P(Dressing, FarStandInsAreCheaperAndKeepTheOutline) {
    load(GetParam());
    int standIns = 0;
    for (engine::Transform* t : object("Circuit/Dressing").transform().children()) {
        const auto* copies = t->gameObject().getComponent<engine::MeshInstances>();
        // A far mesh is optional; kinds without one are passed over, and the count at the end
        // makes sure that at least one was compared.
        if (!copies || !copies->farMesh) continue;
        ++standIns;
        const std::string name = t->gameObject().name();
        EXPECT_GT(copies->farDistance, 0) << name << ": a stand-in never used";
        EXPECT_LT(copies->farMesh->triangles().size(), copies->mesh->triangles().size()) << name;
        const engine::Bounds near = copies->mesh->bounds(), far = copies->farMesh->bounds();
        // One allowance, from the largest side, serves all three axes: a mesh 10 high and 4 wide
        // may differ by 1 in each direction.
        const float slack = 0.1f * std::max({near.size().x, near.size().y, near.size().z});
        for (const auto& [a, b] : {std::pair{far.min, near.min}, std::pair{far.max, near.max}}) {
            EXPECT_NEAR(a.x, b.x, slack) << name;
            EXPECT_NEAR(a.y, b.y, slack) << name;
            EXPECT_NEAR(a.z, b.z, slack) << name;
        }
    }
    EXPECT_GE(standIns, 1);
}

INSTANTIATE_TEST_SUITE_P(RaceScenes, Dressing, testing::Values("timeChallenge", "bestTimeAttack", "bestTimeAttackNew"));

// Loads two scenes in one test, which is why it names them itself instead of using the parameter.
// The sets hold copies of the names, so the first stays usable after the second scene is loaded.
TEST_F(Dressing, EachCircuitHasALookOfItsOwn) {
    load("timeChallenge");
    const auto harbour = kinds();
    load("bestTimeAttackNew");
    const auto park = kinds();
    EXPECT_NE(harbour, park);
    for (const char* common : {"Start Gantry", "Grandstand", "Pit Building", "Tyre Stacks", "Trees"}) {
        EXPECT_EQ(harbour.count(common), 1u) << common;
        EXPECT_EQ(park.count(common), 1u) << common;
    }
    EXPECT_EQ(harbour.count("Water"), 1u);
    EXPECT_EQ(park.count("Water"), 0u);
}

}  // namespace
