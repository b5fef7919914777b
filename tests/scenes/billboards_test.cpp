// The billboards of every race scene: the sizes the ad kit needs, each an ad slot of the kit's
// geometry standing upright beyond the barrier, its ad towards the road.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "adkit/display/ad_slot_size_driver.hpp"
#include "adkit/services/ad_types.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/resources.hpp"
#include "racetest/race_scene_driver.hpp"
#include "scenes/billboard_builder.hpp"
#include "scenes/circuit_builder.hpp"

namespace {

using engine::Vector3;

// Loads each race scene and checks the billboards it was built with: which ad sizes occur, how
// each slot is put together and where it stands. The slots are gathered from the scene tree by
// object name, and the pixel size in that name is what the mesh is measured against. Placement is
// checked against the track's centre points, so the scene has to be loaded before slots or
// distances are asked for. Two further groups need no race scene: one builds a small loop to see
// which side boards are put on, the other checks the size calculation for every ratio.
struct Slot {
    engine::GameObject* object;
    int width, height;  // ad pixels, from the object's name
};

class Billboards : public racetest::RaceSceneTest, public testing::WithParamInterface<const char*> {
protected:
    std::vector<Slot> slots() {
        std::vector<Slot> out;
        for (engine::Transform* stand : object("Circuit/Billboards").transform().children())
            for (engine::Transform* part : stand->children()) {
                Slot s{&part->gameObject(), 0, 0};
                // Both numbers must be read for a part to count, so "Billboard 300x250" gives 300
                // and 250, while a part named "Post" is passed over.
                if (std::sscanf(s.object->name().c_str(), "Billboard %dx%d", &s.width, &s.height) == 2)
                    out.push_back(s);
            }
        return out;
    }
    // Level distance from `p` to the nearest point of the road's centre line, and that point.
    float roadDistance(Vector3 p, Vector3* nearest = nullptr) const {
        // Starts above any real distance so that the first centre point replaces it. The search
        // goes over the sampled points, not the stretches between them.
        float best = 1e9f;
        for (Vector3 c : track.centre) {
            const float d = Vector3::distance({p.x, 0, p.z}, c);
            if (d < best) {
                best = d;
                if (nearest) *nearest = c;
            }
        }
        return best;
    }
};

TEST_P(Billboards, EveryRaceSceneCarriesTheKitsSizes) {
    load(GetParam());
    std::multiset<std::string> sizes;
    for (const Slot& s : slots()) sizes.insert(std::to_string(s.width) + "x" + std::to_string(s.height));
    for (const char* needed : {"300x250", "728x90", "320x50"}) EXPECT_GE(sizes.count(needed), 1u) << needed;
    // The set drops repeats: three boards of 300x250 count once here, though the multiset holds
    // all three. With the needed sizes present, five means at least two others.
    EXPECT_GE(std::set<std::string>(sizes.begin(), sizes.end()).size(), 5u) << "a few more sizes besides";
    for (const std::string& size : sizes) {
        bool known = false;
        for (VorsaSdkScript::AdSize a : VorsaSdkScript::kAdSizes)
            known |= size == std::to_string(a.width) + "x" + std::to_string(a.height);
        EXPECT_TRUE(known) << size << " is not one of the kit's sizes";
    }
}

TEST_P(Billboards, EachIsAnAdSlotAtItsSizesProportions) {
    load(GetParam());
    const auto shared =
        e().extension<engine::Resources>().loadMaterial(VorsaSdkScript::AdSlotSizeDriver::kMaterialResource);
    // Lives across the whole loop, so a material met on an earlier slot makes the insert below
    // fail.
    std::set<const engine::Material*> materials;
    for (const Slot& s : slots()) {
        const std::string name = s.object->path();
        ASSERT_TRUE(s.object->getComponent<VorsaSdkScript::AdSlotSizeDriver>()) << name;
        const auto* filter = s.object->getComponent<engine::MeshFilter>();
        ASSERT_TRUE(filter && filter->mesh) << name;
        const Vector3 size = filter->mesh->bounds().size();
        EXPECT_NEAR(size.x / size.y, static_cast<float>(s.width) / static_cast<float>(s.height), 1e-4f) << name;
        // With no scaling on the slot itself, the mesh bounds can be used directly as local
        // distances for the badges below.
        EXPECT_EQ(s.object->transform().localScale(), Vector3::one()) << name;
        // Stops the test before the children are fetched by index; the badge loop relies on the
        // logo being first and AdChoices second.
        ASSERT_EQ(s.object->transform().childCount(), 3) << name;
        EXPECT_EQ(s.object->transform().child(0).gameObject().name(), "logo") << name;
        EXPECT_EQ(s.object->transform().child(1).gameObject().name(), "AdChoices") << name;
        EXPECT_EQ(s.object->transform().child(2).gameObject().name(), "text") << name;
        // Its own copy of the shared material, so a creative shows on this slot alone.
        const auto& material = s.object->getComponent<engine::MeshRenderer>()->sharedMaterial();
        ASSERT_TRUE(material) << name;
        EXPECT_NE(material, shared) << name;
        EXPECT_TRUE(material->unlit) << name;
        EXPECT_TRUE(materials.insert(material.get()).second) << name << " shares its material";
        // The badges lie on the ad, just in front of it, at its top corners.
        for (int i = 0; i < 2; ++i) {
            const auto& badge = s.object->transform().child(i);
            // Taken into the slot's own space, the expected place is the same whichever way the
            // board faces. On a slot 12 wide and 6 high the logo belongs at x 0 and AdChoices at x
            // 11.5, both at y 5.5.
            const Vector3 local = s.object->transform().inverseTransformPoint(badge.position());
            EXPECT_NEAR(local.z, -0.001f, 1e-4f) << name << "/" << badge.gameObject().name();
            EXPECT_NEAR(local.y, size.y - 0.5f, 1e-3f) << name << "/" << badge.gameObject().name();
            EXPECT_NEAR(local.x, i == 0 ? 0 : size.x - 0.5f, 1e-3f) << name << "/" << badge.gameObject().name();
        }
    }
}

TEST_P(Billboards, EachStandsUprightBeyondTheBarrierFacingTheRoad) {
    load(GetParam());
    const auto all = slots();
    // For a road 12 wide this is 6 + 3 + 1 = 10 from the centre line, and the checks below ask for
    // more than 11.
    const float barrier = track.roadWidth * 0.5f + 3 + 1;  // the barrier's outer face
    for (const Slot& s : all) {
        const std::string name = s.object->path();
        const engine::Transform& t = s.object->transform();
        const Vector3 size = s.object->getComponent<engine::MeshFilter>()->mesh->bounds().size();
        EXPECT_NEAR(Vector3::distance(t.up(), Vector3::up()), 0, 1e-4f) << name << " stands upright";
        const Vector3 front = -t.forward();
        EXPECT_NEAR(front.y, 0, 1e-4f) << name;

        // The slot's origin is a bottom corner of the ad, not its middle, so half the size is
        // added before turning to world space.
        const Vector3 centre = t.transformPoint({size.x * 0.5f, size.y * 0.5f, 0});
        Vector3 nearest;
        roadDistance(centre, &nearest);
        const Vector3 towardsRoad = Vector3{nearest.x - centre.x, 0, nearest.z - centre.z}.normalized();
        // A dot product above 0.5 lets the board be angled along the road, but by less than 60
        // degrees from facing its nearest point.
        EXPECT_GT(Vector3::dot(front, towardsRoad), 0.5f) << name << ": its -z side looks at the road";

        for (Vector3 corner : {Vector3{0, 0, 0}, Vector3{size.x, 0, 0}, Vector3{0, size.y, 0}, size}) {
            const Vector3 p = t.transformPoint(corner);
            EXPECT_GT(roadDistance(p), barrier + 1) << name << ": a corner reaches the barrier";
            EXPECT_GE(p.y, 1.5f) << name << ": cars pass under nothing, and nothing hides the ad's foot";
            EXPECT_LE(p.y, 10) << name;
        }
        // Posts are siblings of the ad under the same stand, so they are reached through the
        // parent.
        for (engine::Transform* part : t.parent()->children()) {
            if (part->gameObject().name() != "Post") continue;
            EXPECT_GT(roadDistance(part->position()), barrier + 1) << name << ": a post by the road";
        }

        for (const Slot& other : all) {
            if (other.object == s.object) continue;
            const Vector3 otherSize = other.object->getComponent<engine::MeshFilter>()->mesh->bounds().size();
            const Vector3 otherCentre = other.object->transform().transformPoint(otherSize * 0.5f);
            // Half of each width added together: two boards 12 wide must have their centres more
            // than 12 apart, which keeps them clear at whatever angle they stand.
            EXPECT_GT(Vector3::distance(centre, otherCentre), (size.x + otherSize.x) * 0.5f)
                << name << " overlaps " << other.object->path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RaceScenes, Billboards,
                         testing::Values("timeChallenge", "bestTimeAttack", "bestTimeAttackNew"));

class BoardSides : public racetest::RaceSceneTest {};

// On a loop that bends one way all round, the outside of every bend is away from its middle: a
// board or placement without a side stands farther from the middle than the road beside it.
TEST_F(BoardSides, WithoutASideABoardOrPlacementStandsOnTheOutsideOfTheBend) {
    // Three corners of a triangle, so the loop has no bend the other way and its middle lies
    // inside every bend.
    scenes::CircuitData data;
    data.controlPoints = {{0, 0}, {90, 0}, {45, 70}};
    const scenes::CircuitTrack loop = scenes::sampleCircuit(data);
    Vector3 middle{};
    for (Vector3 c : loop.centre) middle = middle + c;
    middle = middle / static_cast<float>(loop.size());
    std::vector<float> bends;
    for (int i = 0; i < 20; ++i) {
        const float at = static_cast<float>(i) / 20;
        // Only places that clearly turn are kept, since on a near-straight stretch there is no
        // outside to speak of.
        if (std::abs(loop.turn[loop.atFraction(at)]) > 0.5f) bends.push_back(at);
    }
    ASSERT_GE(bends.size(), 3u);
    for (float at : bends) {
        // Neither entry names a side, which leaves the choice to the builder.
        data.billboards.push_back({.at = at, .size = VorsaSdkScript::ImageRatio::Ratio320x50});
        data.placements.push_back({.kind = scenes::PlacementKind::Sign, .at = at, .adUnitId = "unit-a"});
    }
    engine::Engine::BuildScope scope(e());
    const scenes::CircuitObjects built = scenes::buildCircuit(e(), loop, data);
    // Boards and placements are matched to bends by index below, so the counts have to agree
    // first.
    ASSERT_EQ(built.billboards.size(), bends.size());
    ASSERT_EQ(built.placements.size(), bends.size());
    auto fromMiddle = [&](Vector3 p) { return Vector3::distance({p.x, 0, p.z}, {middle.x, 0, middle.z}); };
    for (size_t k = 0; k < bends.size(); ++k) {
        const float road = fromMiddle(loop.centre[loop.atFraction(bends[k])]);
        // The board is measured at its stand, the slot's parent, while a placement is measured at
        // its own position.
        EXPECT_GT(fromMiddle(built.billboards[k]->transform().parent()->position()), road) << "board at " << bends[k];
        EXPECT_GT(fromMiddle(built.placements[k]->transform().position()), road) << "placement at " << bends[k];
    }
}

// A banner that would be thinner than 2.5 metres grows to 2.5 metres, up to 20 metres wide.
TEST(BillboardSize, TheSizesProportionsAsLargeAsFitInTwelveBySixMetresBannersAtLeastTwoAndAHalfHigh) {
    for (int i = 0; i < VorsaSdkScript::kImageRatioCount; ++i) {
        const auto ratio = static_cast<VorsaSdkScript::ImageRatio>(i);
        const auto pixels = VorsaSdkScript::adSize(ratio);
        const engine::Vector2 size = scenes::billboardSize(ratio);
        const std::string name(VorsaSdkScript::imageRatioName(ratio));
        EXPECT_NEAR(size.x / size.y, static_cast<float>(pixels.width) / static_cast<float>(pixels.height), 1e-4f)
            << name;
        EXPECT_LE(size.y, 6 + 1e-4f) << name;
        // At 12 wide, a ratio above 4.8 would be less than 2.5 high. 728x90 is about 8.09, which
        // gives only 1.48, so it counts as a banner.
        const bool banner = static_cast<float>(pixels.width) / static_cast<float>(pixels.height) > 12.0f / 2.5f;
        if (banner) {
            EXPECT_LE(size.x, 20 + 1e-4f) << name;
            // One of the two limits must be met exactly. 320x50 has ratio 6.4 and can be 16 by
            // 2.5; 728x90 would need 20.2 at that height, so it stops at 20 wide and about 2.47
            // high.
            EXPECT_TRUE(std::abs(size.x - 20) < 1e-4f || std::abs(size.y - 2.5f) < 1e-4f) << name;
        } else {
            EXPECT_LE(size.x, 12 + 1e-4f) << name;
            // Touching one limit proves the board is as large as it can be: 300x250 has ratio 1.2,
            // so it reaches 6 high at 7.2 wide.
            EXPECT_TRUE(std::abs(size.x - 12) < 1e-4f || std::abs(size.y - 6) < 1e-4f) << name;
        }
    }
}

}  // namespace
