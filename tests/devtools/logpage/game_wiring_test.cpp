// The log page and the console in the game's own scenes: built with whichever scene the run starts
// in, they survive scene loads and the pause panel's buttons open them.

#include "devtools/console/console_gui_controller.hpp"
#include "engine/ui/canvas.hpp"
#include "log_page_fixture.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

class LogPageInTheGame : public racetest::RaceSceneTest {
protected:
    void SetUp() override {
        logpagetest::resetClassStates();
        RaceSceneTest::SetUp();
    }
    void TearDown() override {
        RaceSceneTest::TearDown();
        logpagetest::resetClassStates();
    }
    bool pageShown() { return object("LogPage").getComponent<engine::ui::Canvas>()->isActiveAndEnabled(); }
    bool consoleShown() { return object("ConsoleGUI").getComponent<Cindral::ConsoleGUIController>()->ShowConsole; }
    void press(const char* key) {
        e().input().setKey(key, true);
        frames(1);
        e().input().setKey(key, false);
        frames(1);
    }
};

TEST_F(LogPageInTheGame, SurvivesSceneLoadsAndOpensFromThePausePanel) {
    load(e().scenes().name(0));
    frames(1);
    ASSERT_EQ(GameLog::data, object("LogPage").getComponent<GameLog_Core>());
    EXPECT_FALSE(pageShown());
    GameLog::Log("hello page");

    load("timeChallenge");
    frames(3);
    EXPECT_EQ(GameLog::data, object("LogPage").getComponent<GameLog_Core>());
    EXPECT_EQ(text("LogPage/Page/ScrollView/Content/TextOBJ"),
              "<color=#FFFFFF><color=#557799>0 : </color>hello<color=yellow> '32' </color>page</color>\n\n");

    click("HUD/PauseButton");
    click("Menus/PausePanel/LogPageButton");
    EXPECT_TRUE(pageShown());
    EXPECT_EQ(text("Menus/PausePanel/LogPageButton/Text"), "Log page");
    click("LogPage/Page/SearchButton");
    engine::typeIntoObject(e(), object("LogPage/Page2/EntryInput"), "0");
    click("LogPage/Page2/GetBytesButton");
    EXPECT_EQ(text("LogPage/Page2/Result"), "104, 101, 108, 108, 111, 32, 112, 97, 103, 101, \nlen: 10");
    click("LogPage/Page/CloseButton");
    EXPECT_FALSE(pageShown());

    // A second start of the first scene keeps the one page.
    load(e().scenes().name(0));
    int pages = 0;
    e().forEachObject([&](engine::GameObject& o) { pages += o.getComponent<GameLog_Core>() != nullptr; });
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(GameLog::messages.size(), 1u);
}

// A run that starts in a race, as `--scene` starts it, has both from the first frame.
TEST_F(LogPageInTheGame, ARunStartedInARaceHasTheConsoleAndThePage) {
    for (const char* scene : {"timeChallenge", "bestTimeAttack", "bestTimeAttackNew"}) {
        SCOPED_TRACE(scene);
        startEngine();
        load(scene);
        frames(1);
        ASSERT_EQ(GameLog::data, object("LogPage").getComponent<GameLog_Core>());
        EXPECT_FALSE(consoleShown());
        press("backslash");
        EXPECT_TRUE(consoleShown());
        press("backslash");
        EXPECT_FALSE(consoleShown());

        click("HUD/PauseButton");
        click("Menus/PausePanel/LogButton");  // the button's first toggle hides it
        click("Menus/PausePanel/LogButton");
        EXPECT_TRUE(consoleShown());
        click("Menus/PausePanel/LogPageButton");
        EXPECT_TRUE(pageShown());

        // Restarting the race keeps the one console and the one page.
        load(scene);
        frames(1);
        int consoles = 0, pages = 0;
        e().forEachObject([&](engine::GameObject& o) {
            consoles += o.getComponent<Cindral::ConsoleGUIController>() != nullptr;
            pages += o.getComponent<GameLog_Core>() != nullptr;
        });
        EXPECT_EQ(consoles, 1);
        EXPECT_EQ(pages, 1);
        EXPECT_TRUE(consoleShown());
    }
}

}  // namespace
