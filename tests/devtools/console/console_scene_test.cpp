// The game's console: made with the first scene, hidden, kept through the race scenes, and
// toggled by the pause panel's log button.

#include "devtools/console/console_gui_controller.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

using Console = Cindral::ConsoleGUIController;

class GameConsole : public racetest::RaceSceneTest {};

TEST_F(GameConsole, FirstSceneMakesOneHiddenConsoleThatTheRaceKeeps) {
    load(e().scenes().name(0));
    frames(1);
    Console* console = e().findObjectOfType<Console>();
    ASSERT_NE(console, nullptr);
    EXPECT_FALSE(console->ShowConsole);
    e().log().write(engine::LogType::Log, "before the race");

    load("timeChallenge");
    frames(2);
    ASSERT_EQ(e().findObjectOfType<Console>(), console);
    EXPECT_GE(console->entries().size(), 1u);

    // The button's toggle: its first press hides, the second shows.
    click("HUD/PauseButton");
    frames(1);
    click("Menus/PausePanel/LogButton");
    EXPECT_FALSE(console->ShowConsole);
    click("Menus/PausePanel/LogButton");
    EXPECT_TRUE(console->ShowConsole);

    // Back to the first scene: still the one console.
    load(e().scenes().name(0));
    frames(1);
    int consoles = 0;
    e().forEachObject([&consoles](engine::GameObject& o) { consoles += o.getComponent<Console>() != nullptr; });
    EXPECT_EQ(consoles, 1);
}

}  // namespace
