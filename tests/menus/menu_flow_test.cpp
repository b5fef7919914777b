// The game flow through the real scenes, by button presses: name entry, mode selection and
// quitting, and pause, resume, restart and return inside a race.

#include "engine/physics/rigidbody.hpp"
#include "menus/game_manager_script.hpp"
#include "name_entry_paths.hpp"
#include "race/rules/lap_complete.hpp"
#include "race/rules/race_modes.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

using racetest::kFrame;

using menustest::kEntry;
using menustest::kStored;
// carPositions() keeps this order, so one index picks the same car in two snapshots and its name
// here for the failure message.
const char* const kCars[] = {"PlayerCar", "AI_1", "AI_2", "AI_3"};

class MenuFlow : public racetest::RaceSceneTest {
protected:
    // Loads the first scene by its index, not its name, so these tests begin where the scene list
    // begins. The first test asserts that this is NameEntry.
    void openNameEntry() {
        load(e().scenes().name(0));
        frames(1);
    }
    // No frame runs between typing, pressing and returning, so what a test checks right after this
    // call must have been done by the press itself.
    void enterName(const std::string& name) {
        engine::typeIntoObject(e(), object(kEntry + "/NameField"), name);
        click(kEntry + "/SaveButton");
    }
    // Looked up afresh at each call, because loading a scene replaces its objects. It needs a
    // loaded scene that has a GameManager object, since the component pointer is dereferenced
    // unchecked.
    GameManagerScript& manager() { return *object("GameManager").getComponent<GameManagerScript>(); }
    void pause() { click("HUD/PauseButton"); }
    std::vector<engine::Vector3> carPositions() {
        std::vector<engine::Vector3> out;
        for (const char* car : kCars) out.push_back(object(car).transform().position());
        return out;
    }
    // Full throttle from the script's input, so the player's car moves.
    void throttle(float value) { e().input().setAxis(engine::InputSource::Script, "Vertical", value); }
};

TEST_F(MenuFlow, NameIsAskedOnceThenShownOnTheNextStart) {
    ASSERT_EQ(e().scenes().name(0), "NameEntry");
    openNameEntry();
    EXPECT_TRUE(visible(kEntry));
    EXPECT_FALSE(visible(kStored));

    // An empty name is refused: nothing stored, no panel changes.
    click(kEntry + "/SaveButton");
    EXPECT_FALSE(e().prefs().hasKey("NameCollected"));
    EXPECT_TRUE(visible(kEntry));
    EXPECT_FALSE(visible(kStored));

    enterName("Ada");
    EXPECT_EQ(e().prefs().getString("NameCollected"), "Ada");
    EXPECT_FALSE(visible(kEntry));
    EXPECT_TRUE(visible(kStored));
    EXPECT_EQ(text(kStored + "/Name"), "Ada");

    // The preference store outlives the engine, so the second start finds the name and goes
    // straight to the stored panel.
    startEngine();  // the next run of the program
    openNameEntry();
    EXPECT_TRUE(logged("Ada"));
    EXPECT_FALSE(visible(kEntry));
    EXPECT_TRUE(visible(kStored));
    EXPECT_EQ(text(kStored + "/Name"), "Ada");

    click(kStored + "/NextButton");
    frames(1);
    EXPECT_EQ(e().activeSceneName(), "ModeSelection");
}

// Only a string of length zero is refused. Three spaces pass and are neither trimmed nor
// collapsed.
TEST_F(MenuFlow, NameOfSpacesIsStoredAsTyped) {
    openNameEntry();
    enterName("   ");
    EXPECT_EQ(e().prefs().getString("NameCollected"), "   ");
    EXPECT_TRUE(visible(kStored));
}

TEST_F(MenuFlow, NameThatIsNotUtf8IsStoredWithReplacementCharacters) {
    openNameEntry();
    enterName("Jos\xE9");  // Latin-1
    // 0xE9 opens a three-byte UTF-8 sequence, but the string ends there, so that single byte
    // becomes U+FFFD, which is EF BF BD in UTF-8. The three letters before it are kept.
    const std::string replaced = "Jos\xEF\xBF\xBD";
    EXPECT_EQ(e().prefs().getString("NameCollected"), replaced);
    EXPECT_EQ(text(kStored + "/Name"), replaced);
    EXPECT_TRUE(visible(kStored));

    startEngine();  // the store was written and reads back
    openNameEntry();
    EXPECT_EQ(e().prefs().getString("NameCollected"), replaced);
    EXPECT_EQ(text(kStored + "/Name"), replaced);
}

TEST_F(MenuFlow, ModeButtonsLoadTheirRaces) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (const Case& c : {Case{"TimeChallengeButton", "timeChallenge"}, Case{"BestTimeAttackButton", "bestTimeAttack"},
                          Case{"GrandPrixButton", "bestTimeAttackNew"}}) {
        // Each case has to load the menu again, because the previous press left it for a race.
        load("ModeSelection");
        frames(1);
        click(std::string("Canvas/Backdrop/") + c.button);
        // The press only asks for the new scene. It becomes the active one at the end of this
        // frame.
        frames(1);
        EXPECT_EQ(e().activeSceneName(), c.scene) << c.button;
    }
}

TEST_F(MenuFlow, QuitAsksForConfirmation) {
    load("ModeSelection");
    frames(1);
    EXPECT_FALSE(visible("Canvas/QuitPanel"));
    click("Canvas/Backdrop/QuitButton");
    EXPECT_TRUE(visible("Canvas/QuitPanel"));
    click("Canvas/QuitPanel/Card/NoButton");
    EXPECT_FALSE(visible("Canvas/QuitPanel"));
    EXPECT_FALSE(e().application().quitRequested);

    // The panel is opened a second time after No, which shows that declining leaves the quit
    // button working. Yes only raises a flag, so the test can go on and read it.
    click("Canvas/Backdrop/QuitButton");
    click("Canvas/QuitPanel/Card/YesButton");
    EXPECT_TRUE(e().application().quitRequested);
}

TEST_F(MenuFlow, PauseHoldsTheClockAndTheCars) {
    load("bestTimeAttack");
    EXPECT_FALSE(visible("Menus/PausePanel"));
    startRace();
    // The axis stays at 1 through the pause, so the player's car is held by the time scale and not
    // by a lack of input.
    throttle(1);
    frames(60);
    // Every car must be covering ground before the pause. Otherwise the later check for unchanged
    // positions would pass for a car that was merely standing.
    const std::vector<engine::Vector3> before = carPositions();
    frames(5);
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_GT(engine::Vector3::distance(carPositions()[i], before[i]), 0.05f) << kCars[i] << " is moving";

    pause();
    EXPECT_TRUE(visible("Menus/PausePanel"));
    EXPECT_EQ(e().time().timeScale, 0.0f);
    const float raw = LapTimeManager::rawTime;
    const std::vector<engine::Vector3> held = carPositions();
    const std::string clock = lapText("HUD/LapTimer/Clock");
    // Exact equality is meant in the checks that follow: at time scale 0 each frame adds nothing
    // at all, so not even rounding may show after 120 of them.
    frames(120);
    EXPECT_EQ(LapTimeManager::rawTime, raw);
    EXPECT_EQ(carPositions(), held);
    EXPECT_EQ(lapText("HUD/LapTimer/Clock"), clock);

    click("Menus/PausePanel/ResumeButton");
    EXPECT_FALSE(visible("Menus/PausePanel"));
    EXPECT_EQ(e().time().timeScale, 1.0f);
    frames(1);
    EXPECT_FLOAT_EQ(LapTimeManager::rawTime, raw + kFrame);  // on from the same reading
    frames(5);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_GT(engine::Vector3::distance(carPositions()[i], held[i]), 0.05f) << kCars[i];
}

TEST_F(MenuFlow, CancellingTheExitFromPauseResumesAtOnce) {
    load("timeChallenge");
    startRace();
    pause();
    click("Menus/PausePanel/MenuButton");
    EXPECT_TRUE(visible("Menus/ConfirmationPanel"));
    EXPECT_EQ(e().time().timeScale, 0.0f);
    // No does not step back to the pause panel. One press closes both panels and sets the time
    // scale to 1, before another frame runs.
    click("Menus/ConfirmationPanel/NoButton");
    EXPECT_FALSE(visible("Menus/ConfirmationPanel"));
    EXPECT_FALSE(visible("Menus/PausePanel"));
    EXPECT_EQ(e().time().timeScale, 1.0f);
    EXPECT_EQ(e().activeSceneName(), "timeChallenge");
}

TEST_F(MenuFlow, ReturningFromAPausedRaceRunsModeSelectionAtTimeScaleOne) {
    load("timeChallenge");
    startRace();
    pause();
    click("Menus/PausePanel/MenuButton");
    click("Menus/ConfirmationPanel/YesButton");
    frames(1);
    EXPECT_EQ(e().activeSceneName(), "ModeSelection");
    EXPECT_EQ(e().time().timeScale, 1.0f);
    // The time scale belongs to the engine, not the scene, so a pause could leak into the menu.
    // With the scale still 0 the three frames would add nothing here instead of 3 x kFrame.
    const double t = e().time().time;
    frames(3);
    EXPECT_NEAR(e().time().time - t, 3 * kFrame, 1e-6);
}

TEST_F(MenuFlow, RestartFromPauseStartsTheRaceAgain) {
    for (const char* scene : {"timeChallenge", "bestTimeAttack"}) {
        SCOPED_TRACE(scene);
        // The lap counter and the clock are static and outlive a scene, so without this the second
        // pass would begin with what the first left behind.
        resetClassWideState();
        load(scene);
        startRace();
        // Half way and then the line make one lap, which moves the counter from 1 to 2. The other
        // scene is left out because a single lap ends the race there, as the results panel test
        // shows.
        if (std::string(scene) == "timeChallenge") {
            carryAcross(object("PlayerCar"), halfWay());
            carryAcross(object("PlayerCar"), 0);
            ASSERT_EQ(text("HUD/LapPanel/LapCounter"), "2");
        }
        // A value that a new race never starts with, so reading 1 after the restart proves a
        // reset.
        LapComplete::lapdone_Human = 3;
        frames(30);
        pause();
        click("Menus/PausePanel/RestartButton");
        EXPECT_FALSE(visible("Menus/PausePanel"));
        EXPECT_EQ(e().time().timeScale, 1.0f);
        frames(1);  // the scene is built again at the end of the frame
        // The button rebuilt the scene without going through load(), so the fixture's start time
        // is set by hand before startRace() is called again.
        sceneStart = e().time().time;
        EXPECT_EQ(e().activeSceneName(), scene);
        EXPECT_EQ(LapComplete::lapdone_Human, 1);
        // Zeroed by the press; the old scene's clock ran out the frame before the reload.
        EXPECT_LE(LapTimeManager::rawTime, kFrame);
        EXPECT_EQ(LapTimeManager::SecondCount, 0);
        EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "1");
        EXPECT_EQ(lapText("HUD/LapTimer/Clock"), "00\" 00. 0");
        EXPECT_FALSE(visible("HUD/LapTimer"));  // the countdown runs again
        startRace();
        EXPECT_TRUE(visible("HUD/LapTimer"));
        // The clock must not have counted the countdown: at most the first moments of the race are
        // on it.
        EXPECT_LT(LapTimeManager::rawTime, 2 * kFrame);
    }
}

TEST_F(MenuFlow, RestartOperationsResetTheirCountersBeforeTheReload) {
    struct Case {
        const char* name;
        void (GameManagerScript::*restart)();
        // The test sets the counter to 3 before the call, so 1 means that the operation reset it
        // and 3 that it left it alone.
        int lapCounterAfter;
    };
    for (const Case& c :
         {Case{"RestartCurrentLevel", &GameManagerScript::RestartCurrentLevel, 1},
          Case{"RestartCurrentLevelTimeChallenge", &GameManagerScript::RestartCurrentLevelTimeChallenge, 3}}) {
        SCOPED_TRACE(c.name);
        load("bestTimeAttack");
        startRace();
        // Pausing first puts the time scale at 0, so finding 1 after the restart shows that the
        // operation itself released it.
        manager().PauseGame();
        LapComplete::lapdone_Human = 3;
        // The four values describe one reading: 1 x 60 + 2 + 3 tenths = 62.3 seconds. None is
        // zero, so each zero checked below is a real reset.
        LapTimeManager::MinuteCount = 1;
        LapTimeManager::SecondCount = 2;
        LapTimeManager::MilliCount = 3;
        LapTimeManager::rawTime = 62.3f;
        (manager().*c.restart)();
        EXPECT_EQ(LapComplete::lapdone_Human, c.lapCounterAfter);
        EXPECT_EQ(LapTimeManager::MinuteCount, 0);
        EXPECT_EQ(LapTimeManager::SecondCount, 0);
        EXPECT_EQ(LapTimeManager::MilliCount, 0.0f);
        EXPECT_EQ(LapTimeManager::rawTime, 0.0f);
        EXPECT_EQ(e().time().timeScale, 1.0f);
        EXPECT_EQ(e().activeSceneName(), "bestTimeAttack");  // reloaded at the end of the frame
        frames(1);
        EXPECT_EQ(LapComplete::lapdone_Human, 1);  // every race scene starts from the start values
    }
}

TEST_F(MenuFlow, ResultsPanelLeadsBackToModeSelectionAfterConfirmation) {
    load("bestTimeAttack");
    startRace();
    // One lap is enough to end this race and bring up the results panel.
    carryAcross(object("PlayerCar"), halfWay());
    carryAcross(object("PlayerCar"), 0);
    ASSERT_TRUE(visible("Menus/RaceEndedPanel"));
    click("Menus/RaceEndedPanel/ReturnButton");
    EXPECT_TRUE(visible("Menus/ConfirmationPanelRestart"));
    click("Menus/ConfirmationPanelRestart/NoButton");
    EXPECT_FALSE(visible("Menus/ConfirmationPanelRestart"));
    EXPECT_EQ(e().time().timeScale, 1.0f);

    // Return is pressed again after No, so declining must have left the results panel usable.
    click("Menus/RaceEndedPanel/ReturnButton");
    click("Menus/ConfirmationPanelRestart/YesButton");
    frames(1);
    EXPECT_EQ(e().activeSceneName(), "ModeSelection");
}

TEST_F(MenuFlow, EveryRaceBeginsWithBothConfirmationsHidden) {
    // Goes through the table of modes, so a mode added there is checked here without a change.
    for (const race_modes::RaceMode& mode : race_modes::kAll) {
        SCOPED_TRACE(mode.scene);
        load(mode.scene);
        frames(1);
        EXPECT_FALSE(visible("Menus/PausePanel"));
        EXPECT_FALSE(visible("Menus/ConfirmationPanel"));
        EXPECT_FALSE(visible("Menus/ConfirmationPanelRestart"));
    }
}

}  // namespace
