// The console keeps its joined text and its box height up to date a message at a time; both must
// be what rebuilding the text from all entries and measuring it whole gives.

#include <gtest/gtest.h>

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

TEST(ConsoleText, TagsLeftOpenReachTheLaterEntries) {
    ConsoleFixture f;
    f.console->ShowStackTrace = false;
    // With no trace and no colour there is nothing to close the tag, so size 40 carries on into
    // the next entries and they cannot be measured one by one.
    f.engine.log().write(LogType::Log, "<size=40>left open");
    f.engine.log().write(LogType::Log, "big too");
    f.draw();
    // Compared exactly, without the tolerance used elsewhere, since both sides measure the same
    // whole text.
    EXPECT_EQ(f.backend.view.height, f.straightforwardBoxHeight());
    for (int i = 0; i < 40; ++i) f.engine.log().write(LogType::Log, "more");
    f.draw();
    EXPECT_EQ(f.backend.view.height, f.straightforwardBoxHeight());
    // Drawn as one text, as measured.
    ASSERT_EQ(f.backend.boxes.size(), 1u);
    EXPECT_EQ(f.backend.boxes[0].text, f.wholeText());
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
