// The console keeps its joined text and its box height up to date a message at a time; both must
// be what rebuilding the text from all entries and measuring it whole gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

#include "console_test_support.hpp"

namespace {

using consoletest::Console;
using consoletest::ConsoleFixture;
using engine::LogType;

// The messages cover what changes the line count or the tag state: nested tags, wrapping, breaks
// inside and at the end, angle brackets that are not tags, and empty text.
const char* const kMessages[] = {
    "plain",
    "<color=yellow>Ad unit requested</color>",
    "<size=16><color=Green><b>Client is verified </b></color></size>",
    "a line long enough to be wrapped at the console's width, word after word after word after word after word "
    "after word after word after word after word after word after word after word after word after word",
    "two\nlines",
    "ends with a break\n",
    "a < b and c > d",
    "",
};
const char* const kTraces[] = {"", "at Foo()\nat Bar()\n", "at Baz()"};

// Logs `count` messages, switching the order, the stack traces and the shown state at random, and
// checks after each step that the text and the box are those of the straightforward rebuild.
void checkAgainstRebuild(ConsoleFixture& f, unsigned seed, int count) {
    // A fixed seed repeats the run, so the message number in a failure can be looked up again.
    std::mt19937 random(seed);
    std::deque<std::string> model;
    for (int i = 0; i < count; ++i) {
        // Besides Normal this picks the values 2 (Reverse) and 3; the checks below expect both to
        // put the newest entry first.
        if (random() % 5 == 0)
            f.console->ShowOrder = random() % 2 ? Console::ConsoleGUIOrder::Normal
                                                : static_cast<Console::ConsoleGUIOrder>(2 + random() % 2);
        f.console->ShowStackTrace = random() % 3 != 0;
        if (random() % 7 == 0) f.console->ShowConsole = !f.console->ShowConsole;
        const auto type = static_cast<LogType>(random() % 5);
        f.engine.log().write(type, kMessages[random() % std::size(kMessages)], kTraces[random() % std::size(kTraces)]);

        // The newest entry is read from the console itself, so the model does not check its
        // format. It checks that the entry went in at the right end and that no older entry moved
        // or changed.
        const std::string& newest = f.console->ShowOrder == Console::ConsoleGUIOrder::Normal
                                        ? f.console->entries().back()
                                        : f.console->entries().front();
        if (f.console->ShowOrder == Console::ConsoleGUIOrder::Normal) model.push_back(newest);
        else model.push_front(newest);
        ASSERT_EQ(f.console->entries(), model) << "message " << i;
        ASSERT_EQ(f.console->text(), f.rebuiltLogText()) << "message " << i;

        // Drawing after only about a third of the messages lets several gather between two
        // measurements; the last message is always followed by a draw.
        if (random() % 3 == 0 || i == count - 1) {
            f.draw();
            // A hidden console draws nothing, so there is no new height to compare.
            if (!f.console->ShowConsole) {
                EXPECT_EQ(f.backend.scrollViews, 0);
                continue;
            }
            ASSERT_EQ(f.backend.scrollViews, 1);
            ASSERT_NEAR(f.backend.view.height, f.straightforwardBoxHeight(), 1e-3) << "message " << i;
        }
    }
}

TEST(ConsoleText, NormalOrderMatchesTheRebuild) {
    ConsoleFixture f;
    checkAgainstRebuild(f, 1, 0);
    // Sixty entries of two lines are taller than the 540 minimum, so the height compared is really
    // that of the text.
    for (int i = 0; i < 60; ++i) f.engine.log().write(LogType::Warning, "w", "t");
    f.draw();
    EXPECT_EQ(f.console->text(), f.rebuiltLogText());
    EXPECT_NEAR(f.backend.view.height, f.straightforwardBoxHeight(), 1e-3);
}

TEST(ConsoleText, ReverseOrderMatchesTheRebuild) {
    ConsoleFixture f;
    f.console->ShowOrder = Console::ConsoleGUIOrder::Reverse;
    // 7 and 3 share no factor, so each pairing of these seven messages with a trace comes up
    // within 21 messages.
    for (int i = 0; i < 60; ++i) f.engine.log().write(static_cast<LogType>(i % 5), kMessages[i % 7], kTraces[i % 3]);
    f.draw();
    EXPECT_EQ(f.console->text(), f.rebuiltLogText());
    EXPECT_NEAR(f.backend.view.height, f.straightforwardBoxHeight(), 1e-3);
}

TEST(ConsoleText, TogglingOrderAndVisibilityMatchesTheRebuild) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        ConsoleFixture f(1280, 720);
        checkAgainstRebuild(f, seed, 150);
    }
}

TEST(ConsoleText, ChangedFontSizeTitleAndWidthAreMeasuredAgain) {
    ConsoleFixture f;
    checkAgainstRebuild(f, 9, 40);
    // The random run may have left the console hidden, and then the draws below would leave the
    // old height in place.
    f.console->ShowConsole = true;
    // This and the next two changes alter the measured height without a new message, so a height
    // kept from the last draw would be wrong.
    f.console->GUIFontSize = 22;
    f.draw();
    EXPECT_NEAR(f.backend.view.height, f.straightforwardBoxHeight(), 1e-3);
    f.console->ShowTitle = false;
    f.draw();
    EXPECT_NEAR(f.backend.view.height, f.straightforwardBoxHeight(), 1e-3);
    f.engine.application().screenWidth = 400;
    f.draw();
    EXPECT_NEAR(f.backend.view.height, f.straightforwardBoxHeight(), 1e-3);
}

// Each entry is drawn on its own: its open tags end with it, and a closing tag with nothing to
// close in it shows as written, so the entries after it look as they would without it.
TEST(ConsoleText, AnEntrysTagsEndWithIt) {
    struct Case {
        const char* name;
        const char* message;
        const char* lookalike;  // an entry of the same height whose tags are in order
    };
    const Case cases[] = {
        {"LeftOpen", "<size=40>left open", "<size=40>left open</size>"},
        {"NestedLeftOpen", "<b><size=30><color=red>three <size=50>open",
         "<b><size=30><color=red>three <size=50>open"
         "</size></color></size></b>"},
        {"ClosesWhatItDidNotOpen", "</size></size> closes nothing", "closes nothing"},
    };
    for (const Case& c : cases) {
        ConsoleFixture poisoned, lookalike;
        for (ConsoleFixture* f : {&poisoned, &lookalike}) {
            f->console->ShowStackTrace = false;
            f->engine.log().write(LogType::Log, "before");
            f->engine.log().write(LogType::Log, f == &poisoned ? c.message : c.lookalike);
            for (int i = 0; i < 40; ++i) f->engine.log().write(LogType::Log, "after " + std::to_string(i));
            f->draw();
        }
        EXPECT_EQ(poisoned.backend.view.height, lookalike.backend.view.height) << c.name;
        ASSERT_EQ(poisoned.backend.boxes.size(), lookalike.backend.boxes.size()) << c.name;
        for (std::size_t i = 0; i < poisoned.backend.boxes.size(); ++i) {
            EXPECT_EQ(poisoned.backend.boxes[i].rect, lookalike.backend.boxes[i].rect) << c.name << ", box " << i;
            if (i != 3) {
                EXPECT_EQ(poisoned.backend.boxes[i].text, lookalike.backend.boxes[i].text) << c.name;
            }
        }
        // The background, the title, "before", then the entry as logged.
        EXPECT_EQ(poisoned.backend.boxes[3].text, poisoned.console->entries()[1]) << c.name;
    }
}

// Whatever an entry's tags, a message costs the layout of its own entry and a frame draws only
// what is in view: nothing of either grows with the entries collected.
TEST(ConsoleText, UnbalancedTagsCostOnlyTheirOwnEntry) {
    const char* const poisons[] = {"<b>Spring sale", "<color=red><size=60>Tyres", "</color></size></b> closed",
                                   "<size=40", "<b><b><b><b>deep"};
    for (const char* poison : poisons) {
        ConsoleFixture f;
        for (int i = 0; i < 2000; ++i) f.engine.log().write(LogType::Log, "entry " + std::to_string(i), "at Foo()");
        f.draw();
        std::size_t measured = f.console->measuredBytes();
        f.backend.moveTo = true;
        for (int i = 0; i < 50; ++i) {
            f.engine.log().write(LogType::Warning, i % 10 == 0 ? poison : "more " + std::to_string(i), "at Bar()");
            // Scrolled to the end of the log, where the newest entries are.
            f.backend.target = {0, std::max(0.0f, f.backend.view.height - f.backend.area.height)};
            f.draw();
            EXPECT_EQ(f.console->measuredBytes() - measured, f.console->entries().back().size()) << poison;
            measured = f.console->measuredBytes();
            std::size_t drawn = 0;
            for (const auto& box : f.backend.boxes) drawn += box.text.size();
            ASSERT_LT(drawn, f.console->text().size() / 20) << poison << ", message " << i;
        }
        f.draw();
        EXPECT_EQ(f.console->measuredBytes(), measured) << "a frame with nothing new measures nothing";
    }
}

TEST(ConsoleText, AFontSizeOfNoSizeDrawsAtTheStylesOwnSize) {
    ConsoleFixture none, own;
    none.console->GUIFontSize = 0;
    own.console->GUIFontSize = static_cast<int>(own.style().effectiveFontSize());
    for (ConsoleFixture* f : {&none, &own}) {
        f->console->ShowStackTrace = false;  // its size tag is the font size's
        for (int i = 0; i < 30; ++i) f->engine.log().write(LogType::Log, "entry " + std::to_string(i));
        f->draw();
    }
    EXPECT_EQ(none.backend.view.height, own.backend.view.height);
    ASSERT_EQ(none.backend.boxes.size(), own.backend.boxes.size());
    for (std::size_t i = 0; i < none.backend.boxes.size(); ++i)
        EXPECT_EQ(none.backend.boxes[i].rect, own.backend.boxes[i].rect) << "box " << i;
}

// Only the entries inside the scroll view's window are drawn, each where it sits in the whole text.
TEST(ConsoleText, DrawsOnlyTheEntriesInsideTheView) {
    ConsoleFixture f;
    f.console->ShowStackTrace = false;
    for (int i = 0; i < 1000; ++i) f.engine.log().write(LogType::Log, "entry " + std::to_string(i));
    // Without traces each of these short entries takes one line, so positions can be counted in
    // line heights of the default font size 15.
    const float line = f.fonts().get(engine::FontStyle::Regular).lineHeight(15);
    const float pad = static_cast<float>(f.style().padding.top);
    f.backend.moveTo = true;
    f.backend.target = {0, 500 * line};
    f.draw();
    EXPECT_EQ(f.console->scroll().y, 500 * line);
    ASSERT_GT(f.backend.boxes.size(), 2u);
    EXPECT_LT(f.backend.boxes.size(), 60u);
    EXPECT_TRUE(f.backend.boxes[0].background);
    // Title and its empty line take two lines: entry k's text starts at line k + 2.
    const auto& first = f.backend.boxes[1];
    // The number is read from behind "entry ", which is 6 characters long, because a time stamp
    // comes before it; stoi stops at the first character that is not a digit.
    const int k = std::stoi(first.text.substr(first.text.find("entry ") + 6));
    EXPECT_NEAR(first.rect.y, static_cast<float>(k + 2) * line, 1e-2);
    // The first entry drawn has to cross the window's upper edge: its text starts at or above it
    // and ends below. With a padding above zero and up to one line, that is entry 497, whose text
    // starts 499 lines plus the padding down.
    EXPECT_LE(first.rect.y + pad, 500 * line);
    EXPECT_GT(first.rect.y + pad + line, 500 * line);
    const auto& last = f.backend.boxes.back();
    // The last entry drawn crosses the lower edge in the same way; 530 is the height of the
    // console's area on the default screen.
    EXPECT_LT(last.rect.y + pad, 500 * line + 530);
    EXPECT_GE(last.rect.y + pad + line, 500 * line + 530);
}

}  // namespace
