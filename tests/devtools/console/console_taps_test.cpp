// The console's box takes the taps on it from the game world while the console is shown.

#include <gtest/gtest.h>

#include "console_test_support.hpp"

namespace {

using consoletest::Console;
using consoletest::ConsoleFixture;

// Whether a tap at `pixel` (from the top-left) is taken, on a fresh frame.
bool taken(ConsoleFixture& f, engine::Vector2 pixel) {
    f.engine.step(1.0f / 60);
    f.engine.input().tap(pixel);
    return f.engine.input().tapTaken(0);
}

TEST(ConsoleTaps, TheShownBoxTakesTheTapsOnIt) {
    // Full HD, at the bottom over half the height: (10, 540, 1900, 530).
    ConsoleFixture f;
    struct Case {
        engine::Vector2 pixel;
        bool taken;
    };
    const Case cases[] = {{{960, 800}, true}, {{960, 539}, false}, {{960, 540}, true},  {{9, 800}, false},
                          {{10, 800}, true},  {{1909, 800}, true}, {{1910, 800}, false}};
    for (const Case& c : cases) EXPECT_EQ(taken(f, c.pixel), c.taken) << c.pixel.x << ", " << c.pixel.y;

    f.console->GUIAnchor = Console::ConsoleGUIAnchor::Top;
    EXPECT_TRUE(taken(f, {960, 100}));
    EXPECT_FALSE(taken(f, {960, 800}));
}

TEST(ConsoleTaps, AHiddenOrDisabledConsoleTakesNone) {
    ConsoleFixture f;
    f.console->ShowConsole = false;
    EXPECT_FALSE(taken(f, {960, 800}));
    f.console->ShowConsole = true;
    f.console->setEnabled(false);
    EXPECT_FALSE(taken(f, {960, 800}));
    f.console->setEnabled(true);
    EXPECT_TRUE(taken(f, {960, 800}));
    f.engine.destroy(f.console->gameObject());
    f.engine.step(1.0f / 60);
    EXPECT_FALSE(taken(f, {960, 800}));
}

}  // namespace
