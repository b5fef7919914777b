// RaceFinish, the finish line without lap counting, in a small scene of its own with the game's
// player car carried across it.

#include "engine/audio/audio_source.hpp"
#include "engine/physics/box_collider.hpp"
#include "race/rules/lap_complete.hpp"
#include "racetest/race_scene_driver.hpp"
#include "scenes/car_builder.hpp"

namespace {

class RaceFinishLine : public racetest::RaceSceneTest {
protected:
    void SetUp() override {
        RaceSceneTest::SetUp();
        engine::Engine::BuildScope scope(e());
        auto& line = e().createObject("Finish");
        line.transform().setPosition({0, 1, 0});
        collider = &line.addComponent<engine::BoxCollider>();
        // Centred on the origin, the trigger reaches from z = -1 to 1 and ten metres to either
        // side.
        collider->setSize({20, 3, 2});
        collider->setTrigger(true);
        finish = &line.addComponent<RaceFinish>();
        player = buildPlayer("PlayerCar", "playerCar");
        // This car gets the player's controls as well, so it differs from the player's in name,
        // tag and not being MyCar.
        other = buildPlayer("AI_1", "AI_1").root;
        finish->MyCar = player.root;
        finish->FinishCam = &e().createObject("FinishCam");
        // The camera starts switched off and the other objects stay on, so every change made by
        // the finish can be seen.
        finish->FinishCam->setActive(false);
        finish->ViewModes = &e().createObject("ViewModes");
        finish->LevelMusic = &e().createObject("LevelMusic");
        finish->CompleteTrig = &e().createObject("CompleteTrig");
        finish->FinishMusic = &e().createObject("FinishMusic").addComponent<engine::AudioSource>();
    }
    // The game's car with the player's controls switched on, held in the air by a kinematic body.
    scenes::CarParts buildPlayer(const char* name, const char* tag) {
        scenes::CarParts car = scenes::buildCar(e(), name, tag, {{0, 1, -20}, {}}, engine::Color::white());
        scenes::addPlayerControls(e(), car).setEnabled(true);
        car.root->getComponent<engine::Rigidbody>()->setKinematic(true);
        return car;
    }
    // Starts and ends well clear of the trigger, so each call is one complete pass along z.
    void carryThrough(engine::GameObject& car) { carry(car, {0, 1, -8}, {0, 1, 8}); }

    engine::BoxCollider* collider = nullptr;
    RaceFinish* finish = nullptr;
    scenes::CarParts player;
    engine::GameObject* other = nullptr;
};

TEST_F(RaceFinishLine, EndsTheRaceAtThePlayersFirstContactOnly) {
    frames(1);
    // The other car has to go first: the player's contact switches the collider off, and after
    // that its pass would prove nothing.
    carryThrough(*other);
    EXPECT_TRUE(collider->enabled());
    EXPECT_FALSE(finish->FinishCam->activeSelf());
    EXPECT_TRUE(player.root->getComponent<MovementControls>()->enabled());

    carryThrough(*player.root);
    EXPECT_FALSE(collider->enabled());
    // The finish takes away the controls component and leaves the car itself active. The engine
    // sound also stays on, unlike at the end of the three-lap race, where the car's audio source
    // is disabled.
    EXPECT_TRUE(player.root->activeSelf());
    EXPECT_FALSE(player.root->getComponent<MovementControls>()->enabled());
    EXPECT_TRUE(player.root->getComponent<engine::AudioSource>()->enabled());  // the engine sound stays
    EXPECT_FALSE(finish->CompleteTrig->activeSelf());
    EXPECT_TRUE(finish->FinishCam->activeSelf());
    // The level music stops by its whole object being deactivated, whereas the finish music is an
    // audio source that is played.
    EXPECT_FALSE(finish->LevelMusic->activeSelf());
    EXPECT_FALSE(finish->ViewModes->activeSelf());
    EXPECT_TRUE(finish->FinishMusic->isPlaying());

    // Its collider is off: a second pass does nothing.
    finish->FinishCam->setActive(false);
    // The camera was just switched off by hand, so it serves as the probe: a finish that ran again
    // would turn it back on.
    carryThrough(*player.root);
    EXPECT_FALSE(finish->FinishCam->activeSelf());
}

}  // namespace
