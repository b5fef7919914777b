// The native ad placements of every race scene: a screen with a Pimp whose objects the scene
// names, and a wall sign with a Pmp that finds its own, each beyond the barrier facing the road.

#include <gtest/gtest.h>

#include <string>

#include "adkit/display/native_placements.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/text_mesh.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

using engine::Vector3;
using VorsaSdkScript::Display::Pimp;
using VorsaSdkScript::Display::Pmp;

class Placements : public racetest::RaceSceneTest, public testing::WithParamInterface<const char*> {
protected:
    // Level distance from `p` to the road's centre line, and the nearest centre point.
    float roadDistance(Vector3 p, Vector3& nearest) const {
        float best = 1e9f;
        for (Vector3 c : track.centre) {
            const float d = Vector3::distance({p.x, 0, p.z}, c);
            if (d < best) {
                best = d;
                nearest = c;
            }
        }
        return best;
    }
    // The face stands beyond the barrier and its drawn side (-z) looks at the road.
    void expectFacesTheRoad(const engine::GameObject& face) {
        const engine::Transform& t = face.transform();
        Vector3 nearest;
        const float distance = roadDistance(t.position(), nearest);
        EXPECT_GT(distance, track.roadWidth * 0.5f + 3 + 1 + 1) << face.path() << " is beyond the barrier";
        const Vector3 towardsRoad = Vector3{nearest.x - t.position().x, 0, nearest.z - t.position().z}.normalized();
        EXPECT_GT(Vector3::dot(-t.forward(), towardsRoad), 0.5f) << face.path();
        EXPECT_NEAR(Vector3::distance(t.up(), Vector3::up()), 0, 1e-4f) << face.path() << " stands upright";
    }
    static bool drawn(const engine::GameObject* object) {
        return object && object->getComponent<engine::MeshRenderer>() && object->getComponent<engine::BoxCollider>();
    }
};

TEST_P(Placements, AScreenWithAPimpAndASignWithAPmp) {
    load(GetParam());
    frames(1);  // the placements start
    auto& screenStand = object("Circuit/Native Placements/Screen 0");
    auto* pimp = screenStand.getComponent<Pimp>();
    ASSERT_TRUE(pimp);
    EXPECT_EQ(pimp->AdUnitId, "demo-native-screen");
    ASSERT_EQ(pimp->ImageTx.size(), 1u);
    EXPECT_EQ(pimp->ImageTx[0], &object("Circuit/Native Placements/Screen 0/Screen"));
    EXPECT_EQ(pimp->icon, &object("Circuit/Native Placements/Screen 0/Screen Icon"));
    EXPECT_EQ(pimp->text, &object("Circuit/Native Placements/Screen 0/Screen Caption"));
    // Clickable faces with their own materials; the caption gets its text mesh from the Pimp.
    EXPECT_TRUE(drawn(pimp->ImageTx[0]) && drawn(pimp->icon));
    EXPECT_FALSE(pimp->text->getComponent<engine::TextMesh>());
    expectFacesTheRoad(*pimp->ImageTx[0]);

    auto& sign = object("Circuit/Native Placements/Sign Wall 1/Sign");
    auto* pmp = sign.getComponent<Pmp>();
    ASSERT_TRUE(pmp);
    EXPECT_EQ(pmp->AdUnitId, "demo-native-pitwall");
    // Collected at its start: its own object last among the images, children 0 and 1.
    ASSERT_EQ(pmp->ImageTx.size(), 1u);
    EXPECT_EQ(pmp->ImageTx.back(), &sign);
    EXPECT_EQ(pmp->icon, &sign.transform().child(0).gameObject());
    EXPECT_EQ(pmp->text, &sign.transform().child(1).gameObject());
    EXPECT_TRUE(drawn(&sign) && drawn(pmp->icon));
    EXPECT_TRUE(pmp->text->getComponent<engine::TextMesh>());
    expectFacesTheRoad(sign);
}

INSTANTIATE_TEST_SUITE_P(RaceScenes, Placements,
                         testing::Values("timeChallenge", "bestTimeAttack", "bestTimeAttackNew"));

}  // namespace
