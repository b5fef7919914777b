// The console's entries, areas, box height and toggles, at the edges that matter.

#include <gtest/gtest.h>

#include "console_test_support.hpp"

namespace {

using consoletest::Console;
using consoletest::ConsoleFixture;
using engine::LogType;

// The fields are compared exactly, without a tolerance, because the areas expected below are all
// whole numbers.
bool sameRect(const engine::Rect& a, const engine::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(ConsoleGUIController, NewComponentHasTheDocumentedDefaults) {
    const Console c;
    EXPECT_TRUE(c.ShowConsole);
    EXPECT_TRUE(c.ShowStackTrace);
    EXPECT_TRUE(c.ShowTitle);
    EXPECT_EQ(c.ShowOrder, Console::ConsoleGUIOrder::Normal);
    EXPECT_EQ(c.KeyCode, "backslash");
    EXPECT_EQ(c.KeyString, "");
    EXPECT_EQ(c.GUIAnchor, Console::ConsoleGUIAnchor::Bottom);
    EXPECT_EQ(c.GUIHeight, Console::ConsoleGUIHeight::Half);
    EXPECT_EQ(c.GUIFontSize, 15);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(c.GUIColor, (engine::Color{0, 0, 0, 1}));
    EXPECT_FALSE(c.DoNotDestroyOnLoad);
    // The numbers behind these names matter: the height's value is the divisor of the screen
    // height, so Quarter has to be 4.
    EXPECT_EQ(static_cast<int>(Console::ConsoleGUIHeight::Quarter), 4);
    EXPECT_EQ(static_cast<int>(Console::ConsoleGUIOrder::Reverse), 2);
}

TEST(ConsoleGUIController, AreasOnAFullHdScreen) {
    ConsoleFixture f;
    f.draw();
    // Half of 1080 is 540, so the area starts at y 540. A margin of 10 at the left, right and
    // bottom leaves 1920 - 20 = 1900 by 540 - 10 = 530.
    EXPECT_TRUE(sameRect(f.backend.area, {10, 540, 1900, 530}));
    EXPECT_TRUE(f.backend.alwaysVertical);
    EXPECT_FALSE(f.backend.alwaysHorizontal);

    f.console->GUIAnchor = Console::ConsoleGUIAnchor::Top;
    f.console->GUIHeight = Console::ConsoleGUIHeight::Quarter;
    f.draw();
    // At the top the margin is taken above and below: 1080 / 4 = 270, less 20, gives 250.
    EXPECT_TRUE(sameRect(f.backend.area, {10, 10, 1900, 250}));

    f.console->GUIAnchor = Console::ConsoleGUIAnchor::Bottom;
    f.console->GUIHeight = Console::ConsoleGUIHeight::Full;
    f.draw();
    EXPECT_TRUE(sameRect(f.backend.area, {10, 0, 1900, 1070}));

    // An anchor value of 3, cast in, has to give an empty area and not fall back to the top or
    // bottom layout.
    f.console->GUIAnchor = static_cast<Console::ConsoleGUIAnchor>(3);
    f.draw();
    EXPECT_TRUE(sameRect(f.backend.area, {0, 0, 0, 0}));
}

TEST(ConsoleGUIController, OddScreenHeightIsDividedAsAnInteger) {
    ConsoleFixture f(1920, 1081);
    f.draw();
    // 1081 / 2 is 540 in integers, so the area starts at 1081 - 540 = 541. A division in floats
    // would put it at 540.5.
    EXPECT_TRUE(sameRect(f.backend.area, {10, 541, 1900, 530}));
    // A short log still gets the full console height, drawn over the whole screen width.
    EXPECT_EQ(f.backend.view.height, 540);
    // front() on an empty vector is undefined, so the test has to stop here if nothing was drawn.
    ASSERT_FALSE(f.backend.boxes.empty());
    EXPECT_TRUE(sameRect(f.backend.boxes.front().rect, {0, 0, 1920, 540}));
    EXPECT_TRUE(f.backend.boxes.front().background);
}

TEST(ConsoleGUIController, EntriesAreColouredByTypeAndStamped) {
    ConsoleFixture f;
    auto& log = f.engine.log();
    log.write(LogType::Warning, "careful", "at a()");
    log.write(LogType::Log, "plain", "at b()");
    log.write(LogType::Exception, "thrown", "at c()");
    log.write(LogType::Assert, "asserted", "at d()");
    // Changed only before the last message: an entry is formatted when its message arrives, so the
    // four earlier ones keep their stack traces.
    f.console->ShowStackTrace = false;
    log.write(LogType::Error, "failed", "at e()");
    const auto& e = f.console->entries();
    ASSERT_EQ(e.size(), 5u);
    // Only warnings and errors get a colour tag, and it closes after the stack trace, so the trace
    // is coloured too. The trace's size is 15 / 1.25 = 12.
    EXPECT_EQ(e[0], "<color=#FFC107>[13:45:07] careful\n<size=12>at a()</size></color>");
    EXPECT_EQ(e[1], "[13:45:07] plain\n<size=12>at b()</size>");
    EXPECT_EQ(e[2], "[13:45:07] thrown\n<size=12>at c()</size>");
    EXPECT_EQ(e[3], "[13:45:07] asserted\n<size=12>at d()</size>");
    EXPECT_EQ(e[4], "<color=#FF534A>[13:45:07] failed</color>");
}

TEST(ConsoleGUIController, StackSizeIsTheFontSizeOverOneAndAQuarterInShortestForm) {
    ConsoleFixture f;
    f.console->GUIFontSize = 16;
    f.engine.log().write(LogType::Log, "m", "s");
    // 16 / 1.25 is written as 12.8, with no trailing zeros, just as size 15 gives 12 and not 12.0.
    EXPECT_EQ(f.console->entries().back(), "[13:45:07] m\n<size=12.8>s</size>");
}

TEST(ConsoleGUIController, ReverseOrderPutsTheNewestFirst) {
    ConsoleFixture f;
    f.console->ShowStackTrace = false;
    f.engine.log().write(LogType::Log, "first");
    // The order changes between the two messages, so the second has to go in front of an entry
    // that is already stored.
    f.console->ShowOrder = Console::ConsoleGUIOrder::Reverse;
    f.engine.log().write(LogType::Log, "second");
    EXPECT_EQ(f.console->text(), "\n[13:45:07] second\n[13:45:07] first");
}

TEST(ConsoleGUIController, CollectsOnlyWhileEnabledAndKeepsItsEntries) {
    ConsoleFixture f;
    f.engine.log().write(LogType::Log, "one");
    f.console->setEnabled(false);
    f.engine.log().write(LogType::Log, "unheard");
    f.console->setEnabled(true);
    f.engine.log().write(LogType::Log, "two");
    // Three entries would mean that the disabled console still listened, or that enabling it again
    // made it hear each message twice.
    ASSERT_EQ(f.console->entries().size(), 2u);
    EXPECT_NE(f.console->entries()[1].find("two"), std::string::npos);
}

TEST(ConsoleGUIController, BackgroundIsTwoByTwoOfTheColourMadeAtStart) {
    // ConsoleFixture is not used here because its constructor already steps the engine, and the
    // colour has to be set before that first step makes the texture.
    engine::Engine e;
    auto& c = e.createObject("Console").addComponent<Console>();
    c.GUIColor = {0.2f, 0.4f, 0.6f, 0.8f};
    EXPECT_EQ(c.background(), nullptr);
    e.step(1.0f / 60);
    ASSERT_NE(c.background(), nullptr);
    EXPECT_EQ(c.background()->width(), 2);
    EXPECT_EQ(c.background()->height(), 2);
    const engine::Color p = c.background()->getPixel(1, 1);
    // The tolerance is one step of an 8-bit channel, so a colour rounded to 8 bits still passes.
    EXPECT_NEAR(p.g, 0.4f, 1.0f / 255);
    EXPECT_NEAR(p.a, 0.8f, 1.0f / 255);
}

TEST(ConsoleGUIController, KeyTogglesAndTheButtonToggleHasItsOwnState) {
    ConsoleFixture f;
    // One step with the key down, then one with it up: without the second step the next press
    // would look like the same key still held.
    auto press = [&f](const char* key) {
        f.engine.input().setKey(key, true);
        f.engine.step(1.0f / 60);
        f.engine.input().setKey(key, false);
        f.engine.step(1.0f / 60);
    };
    press("backslash");
    EXPECT_FALSE(f.console->ShowConsole);
    f.draw();
    EXPECT_EQ(f.backend.scrollViews, 0);
    press("backslash");
    EXPECT_TRUE(f.console->ShowConsole);

    // The key changes ShowConsole but not the state that ShowHideConsole flips, which is why the
    // first call below hides again and only the second shows.
    press("backslash");
    ASSERT_FALSE(f.console->ShowConsole);
    f.console->ShowHideConsole();  // hides, though the key already did
    EXPECT_FALSE(f.console->ShowConsole);
    f.console->ShowHideConsole();
    EXPECT_TRUE(f.console->ShowConsole);

    // ShowConsole is true at this point, so a false after one step shows that the named button
    // toggled it.
    f.console->KeyString = "Console";
    f.engine.input().setButton("Console", true);
    f.engine.step(1.0f / 60);
    EXPECT_FALSE(f.console->ShowConsole);
}

TEST(ConsoleGUIController, ACloneKeepsTheEntriesAndListensOnItsOwn) {
    ConsoleFixture f;
    f.console->ShowStackTrace = false;
    f.engine.log().write(LogType::Log, "before");
    // Drawn before cloning, so the clone comes from a console that has already been measured once.
    f.draw();
    auto& copy = *f.engine.instantiate(f.console->gameObject()).getComponent<Console>();
    copy.ShowStackTrace = false;
    // One message has to reach both consoles exactly once: shared entries or a doubled listener
    // would give more than two.
    f.engine.log().write(LogType::Log, "after");
    ASSERT_EQ(copy.entries().size(), 2u);
    EXPECT_EQ(copy.text(), "\n[13:45:07] before\n[13:45:07] after");
    EXPECT_EQ(f.console->entries().size(), 2u);
    f.backend.clear();
    // The fixture's draw() only serves the original, so the copy is called directly. Both hold the
    // same entries, so the original's rebuilt height holds for the copy.
    copy.onGUI();
    EXPECT_NEAR(f.backend.view.height, f.straightforwardBoxHeight(), 1e-3);
}

TEST(ConsoleGUIController, SurvivesSceneLoadsWhenAsked) {
    engine::Engine e;
    // The scene builds nothing, so an object found after the load can only have survived it.
    e.scenes().add("Empty", [](engine::Engine&) {});
    auto& kept = e.createObject("Kept").addComponent<Console>();
    kept.DoNotDestroyOnLoad = true;
    e.createObject("Dropped").addComponent<Console>();
    e.step(1.0f / 60);
    e.loadSceneNow("Empty");
    EXPECT_NE(e.find("Kept"), nullptr);
    EXPECT_EQ(e.find("Dropped"), nullptr);
}

}  // namespace
