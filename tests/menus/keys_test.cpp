// The keyboard through the real scenes: Enter submits the name, Escape pauses, resumes and
// answers a confirmation with "Stay", C changes the view, R held is the reverse button held. And
// the name field has the keyboard focus from the start.

#include "engine/ui/focus.hpp"
#include "engine/ui/pointer_events.hpp"
#include "menus/game_manager_script.hpp"
#include "name_entry_paths.hpp"
#include "race/vehicles/movement_controls.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

using menustest::kEntry;
using menustest::kStored;

class Keys : public racetest::RaceSceneTest {
protected:
    void press(const char* key) {
        e().input().setKey(key, true);
        frames(1);
    }
    void release(const char* key) {
        e().input().setKey(key, false);
        frames(1);
    }
    void tap(const char* key) {
        press(key);
        release(key);
    }
};

TEST_F(Keys, TheNameFieldHasTheFocusAndEnterSubmitsIt) {
    load("NameEntry");
    frames(1);
    ASSERT_TRUE(visible(kEntry));
    EXPECT_TRUE(e().extension<engine::ui::KeyboardFocus>().has(object(kEntry + "/NameField")));
    // Typed text reaches the field without a press on it, as the window's typing does.
    engine::ui::PointerEvents pointers(e());
    pointers.textInput("Robin");
    frames(1);
    EXPECT_TRUE(visible(kEntry + "/NameField/Text/Caret")) << "the focused field shows its caret";
    tap("return");
    EXPECT_TRUE(visible(kStored));
    EXPECT_EQ(text(kStored + "/Name"), "Robin");
    EXPECT_EQ(text(kStored + "/Welcome"), "Welcome") << "a first-time player is not welcomed back";

    startEngine();  // the next run of the program
    load("NameEntry");
    frames(1);
    EXPECT_EQ(text(kStored + "/Welcome"), "Welcome back");
    tap("return");
    frames(1);
    EXPECT_EQ(e().activeSceneName(), "ModeSelection");
}

TEST_F(Keys, EscapePausesResumesAndStaysInAConfirmation) {
    load("timeChallenge");
    startRace();
    tap("escape");
    EXPECT_TRUE(visible("Menus/PausePanel"));
    EXPECT_EQ(e().time().timeScale, 0);
    tap("escape");
    EXPECT_FALSE(visible("Menus/PausePanel"));
    EXPECT_EQ(e().time().timeScale, 1);

    tap("escape");
    click("Menus/PausePanel/MenuButton");
    ASSERT_TRUE(visible("Menus/ConfirmationPanel"));
    tap("escape");  // the dialog's "Stay", not the pause menu's resume beneath it
    EXPECT_FALSE(visible("Menus/ConfirmationPanel"));
    EXPECT_FALSE(visible("Menus/PausePanel"));
    EXPECT_EQ(e().time().timeScale, 1);
    EXPECT_EQ(e().activeSceneName(), "timeChallenge");
}

TEST_F(Keys, CChangesTheViewAndRHoldsTheReverseButton) {
    load("NameEntry");  // its field takes the focus, and gives it up when the scene goes
    frames(1);
    load("timeChallenge");
    EXPECT_EQ(e().extension<engine::ui::KeyboardFocus>().target(), nullptr);
    startRace();
    ASSERT_TRUE(visible("NormalCam"));
    tap("c");
    frames(2);  // the view changes 0.01 seconds after the press
    EXPECT_FALSE(visible("NormalCam"));
    EXPECT_TRUE(visible("FarCam"));

    auto& controls = *object("PlayerCar").getComponent<MovementControls>();
    ASSERT_TRUE(controls.revTx && controls.FwdTx);
    EXPECT_NE(controls.revTx, controls.FwdTx);
    press("r");
    frames(2);
    EXPECT_TRUE(controls.reverse);
    EXPECT_EQ(controls.reverseButton->sprite, controls.revTx);
    release("r");
    frames(2);
    EXPECT_FALSE(controls.reverse);
    EXPECT_EQ(controls.reverseButton->sprite, controls.FwdTx);
}

}  // namespace
