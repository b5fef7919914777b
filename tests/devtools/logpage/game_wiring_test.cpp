// The log page in the game's own scenes: built with the first scene, it survives scene loads and
// the pause panel's button opens it.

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

}  // namespace
