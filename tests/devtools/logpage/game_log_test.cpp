// The log page driven frame by frame: how entries are rendered and numbered, the blocks of 11
// with the pause before a new one, the maintenance every 12th step, and the search page.

#include <string>

#include "devtools/logpage/hex_number.hpp"
#include "log_page_fixture.hpp"

namespace {

using logpagetest::LogPage;

// Builds the markup expected for one rendered entry: the number in its own colour inside the
// entry's colour, then a blank line. `shown` goes in as it is, so callers pass text whose spaces
// are already turned into byte markers. entry("0", "x") gives "<color=#FFFFFF><color=#557799>0 :
// </color>x</color>\n\n".
std::string entry(const std::string& number, const std::string& shown, const std::string& color = "#FFFFFF") {
    return "<color=" + color + "><color=#557799>" + number + " : </color>" + shown + "</color>\n\n";
}

TEST_F(LogPage, TwoWordsWithOneSpaceShowTheSpaceAsAYellowByte) {
    GameLog::Log("ab cd");
    steps(1);
    EXPECT_EQ(block(0).text(), entry("0", "ab<color=yellow> '32' </color>cd"));
}

TEST_F(LogPage, TwoSpacesInARowAreOneYellowRun) {
    GameLog::Log("a  b", {1, 0, 0, 1});
    steps(1);
    // Both spaces share one colour tag, and each brings its own blanks around '32', hence the two
    // blanks between the markers. The red {1, 0, 0, 1} becomes #FF0000 on the outer tag.
    EXPECT_EQ(block(0).text(), entry("0", "a<color=yellow> '32'  '32' </color>b", "#FF0000"));
}

TEST_F(LogPage, ACharacterOutsideAsciiIsAQuestionMarkOfByte63) {
    GameLog::Log("caf\xC3\xA9!");  // UTF-8 e with acute accent: one character, one byte
    steps(1);
    EXPECT_EQ(block(0).text(), entry("0", "caf?!"));
    // The length counts characters as shown, not UTF-8 bytes: the input has six bytes, the list
    // five. The last byte is followed by a comma and a space too.
    EXPECT_EQ(bytesOf("0"), "99, 97, 102, 63, 33, \nlen: 5");
}

TEST_F(LogPage, EntriesAreNumberedInUpperCaseHexadecimal) {
    // Seventeen entries are numbered 0 to 10 in hexadecimal. The first eleven, 0 to A, fill block
    // 0, and B to 10 go to block 1. The 40 steps leave ample room for the pause between the
    // blocks.
    for (int n = 0; n < 17; ++n) GameLog::Log("x");
    steps(40);
    ASSERT_EQ(GameLog::AllTextOBJ.size(), 2u);
    EXPECT_EQ(block(0).text().rfind(entry("0", "x"), 0), 0u);
    EXPECT_NE(block(0).text().find("<color=#557799>A : </color>"), std::string::npos);
    EXPECT_NE(block(1).text().find("<color=#557799>F : </color>"), std::string::npos);
    EXPECT_NE(block(1).text().find("<color=#557799>10 : </color>"), std::string::npos);
}

TEST_F(LogPage, TheTwelfthEntryWaitsOneSkippedStepThenOpensBlock1BelowBlock0) {
    for (int n = 0; n < 11; ++n) GameLog::Log("line");
    steps(1);
    const std::string full = block(0).text();
    // Number A is the eleventh entry, so a single step has rendered all eleven and block 0 is
    // exactly full before the next one is logged.
    ASSERT_NE(full.find(">A : "), std::string::npos);

    GameLog::Log("eleven");
    steps(1);  // finds block 0 full: renders nothing and asks for one step's pause
    EXPECT_EQ(GameLog::AllTextOBJ.size(), 1u);
    EXPECT_EQ(GameLog_Core::wait, 1);
    EXPECT_EQ(block(0).text(), full);
    steps(1);  // skipped
    EXPECT_EQ(GameLog::AllTextOBJ.size(), 1u);
    EXPECT_EQ(GameLog_Core::wait, 0);
    steps(1);  // opens block 1 and renders the entry into it
    ASSERT_EQ(GameLog::AllTextOBJ.size(), 2u);
    EXPECT_EQ(block(0).text(), full);
    EXPECT_EQ(block(1).text(), entry("B", "eleven"));
    const auto& first = *GameLog::AllTextOBJ[0];
    const auto& second = *GameLog::AllTextOBJ[1];
    EXPECT_GT(first.sizeDelta.y, 0);
    // Positions grow upwards, so a block further down has a smaller y: block 1 starts at block 0's
    // y less its height. That is why the height must already be above zero here.
    EXPECT_EQ(second.anchoredPosition.y, first.anchoredPosition.y - first.sizeDelta.y);
    EXPECT_TRUE(second.gameObject().activeSelf());
    EXPECT_EQ(second.transform().parent(), &page.content->transform());
}

TEST_F(LogPage, MaintenanceRunsOnEveryTwelfthStepThatIsNotSkipped) {
    GameLog::Log("one");
    steps(11);
    EXPECT_EQ(page.count->text(), "");
    steps(1);
    EXPECT_EQ(page.count->text(), "LogCount: 1");
    const float height = GameLog::AllTextOBJ[0]->sizeDelta.y;
    // The content is 80 units taller than its single block.
    EXPECT_EQ(page.content->sizeDelta.y, height + 80);

    // Steps skipped by the pause don't count: 12 entries give one skipped step.
    for (int n = 0; n < 11; ++n) GameLog::Log("more");
    // One of these twelve steps is the skipped one, so eleven count and the label keeps its old
    // value. The thirteenth is the twelfth that counts.
    steps(12);
    EXPECT_EQ(page.count->text(), "LogCount: 1");
    steps(1);
    EXPECT_EQ(page.count->text(), "LogCount: 12");
}

TEST_F(LogPage, GetBytesOfEntryBAndNotFoundForC) {
    for (int n = 0; n < 11; ++n) GameLog::Log("filler");
    GameLog::Log("A b");
    // The twelve entries have the numbers 0 to B, so B is the last one and C is one past the end.
    // The lookup takes lower case and surrounding white space as well.
    EXPECT_EQ(bytesOf("B"), "65, 32, 98, \nlen: 3");
    EXPECT_EQ(bytesOf(" b\t"), "65, 32, 98, \nlen: 3");
    EXPECT_EQ(bytesOf("C"), "Not Found");
    // Eight hexadecimal digits fit in 32 bits, so this parses to a negative index. It must be
    // answered like an index past the end, without an exception.
    EXPECT_EQ(bytesOf("FFFFFFFF"), "Not Found");  // -1
    EXPECT_TRUE(exceptions.empty());
}

TEST_F(LogPage, GetBytesOfTextThatIsNotHexadecimalFailsAndChangesNothing) {
    GameLog::Log("entry");
    // Puts a known result on the page first, so that the failed lookups below can be seen to leave
    // it as it was.
    ASSERT_EQ(bytesOf("0"), "101, 110, 116, 114, 121, \nlen: 5");
    EXPECT_EQ(bytesOf("0x1"), "101, 110, 116, 114, 121, \nlen: 5");
    EXPECT_EQ(bytesOf("123456789"), "101, 110, 116, 114, 121, \nlen: 5");
    EXPECT_EQ(bytesOf(""), "101, 110, 116, 114, 121, \nlen: 5");
    // One exception for each of the three failed lookups, the empty text included.
    ASSERT_EQ(exceptions.size(), 3u);
    EXPECT_EQ(exceptions[0], "GETBytes: '0x1' is not a hexadecimal number");
    EXPECT_EQ(exceptions[1], "GETBytes: '123456789' is too large for 32 bits");
}

TEST(HexNumber, ParsesLikeTheSearchPageReadsIt) {
    EXPECT_EQ(parseHexNumber("\n 1f \r").value, 31);
    // Leading zeros don't count towards the size limit: ten digits here, but the value is 11.
    EXPECT_EQ(parseHexNumber("000000000B").value, 11);
    // The digits are taken as a 32-bit pattern, so values from 80000000 up come out negative.
    // 100000000 needs a 33rd bit and is the first that is too large.
    EXPECT_EQ(parseHexNumber("80000000").value, INT32_MIN);
    EXPECT_EQ(parseHexNumber("7FFFFFFF").value, INT32_MAX);
    EXPECT_EQ(parseHexNumber("100000000").error, HexNumberError::TooLarge);
    for (const char* bad : {"", "   ", "+1", "-1", "1 2", "g", "0x10", "\xC3\xA9"})
        EXPECT_EQ(parseHexNumber(bad).error, HexNumberError::NotHexadecimal) << bad;
}

TEST_F(LogPage, AnEmptySearchListsEveryEntry) {
    // No step runs between logging and searching, so the search can't depend on the entries having
    // been rendered.
    for (const char* t : {"alpha", "beta", "Alphabet"}) GameLog::Log(t);
    core->FindString();
    EXPECT_EQ(page.result->text(), "0 / 1 / 2 / ");
    // Matches any part of an entry and minds the case: "lpha" is in "alpha" and "Alphabet", while
    // "Beta" below doesn't find "beta".
    page.find->setText("lpha");
    core->FindString();
    EXPECT_EQ(page.result->text(), "0 / 2 / ");
    page.find->setText("Beta");
    core->FindString();
    EXPECT_EQ(page.result->text(), "");
}

TEST_F(LogPage, SearchResultsAreNumberedInUpperCaseHexadecimal) {
    for (int i = 0; i < 12; ++i) GameLog::Log(i >= 10 ? "wanted" : "other");
    page.find->setText("wanted");
    core->FindString();
    EXPECT_EQ(page.result->text(), "A / B / ");
}

TEST_F(LogPage, ClearingEmptiesThePageAndTheCountLabelFollowsAtTheNextMaintenance) {
    // Thirty entries make three blocks of 11, 11 and 8, with two skipped steps, so 22 of the 24
    // steps count and maintenance has run once.
    for (int n = 0; n < 30; ++n) GameLog::Log("entry");
    steps(24);
    ASSERT_EQ(page.count->text(), "LogCount: 30");
    ASSERT_GT(GameLog::AllTextOBJ.size(), 1u);
    // Taken before the clearing, which drops the block from the list. Its pending destruction has
    // to be checked before the next steps carry it out.
    auto* second = &GameLog::AllTextOBJ[1]->gameObject();
    page.content->anchoredPosition.y = 300;

    core->CLS();
    EXPECT_EQ(GameLog::AllTextOBJ.size(), 1u);
    EXPECT_TRUE(GameLog::messages.empty());
    EXPECT_EQ(block(0).text(), "");
    EXPECT_EQ(page.content->sizeDelta.y, 0);
    EXPECT_EQ(page.content->anchoredPosition.y, 0);
    EXPECT_EQ(page.count->text(), "LogCount: 30");
    EXPECT_TRUE(second->destroyPending());
    steps(12);
    EXPECT_EQ(page.count->text(), "LogCount: 0");
    EXPECT_EQ(page.content->transform().children().size(), 1u);

    // Numbering starts again from 0 after a clearing, in the block that was kept.
    GameLog::Log("again");
    steps(1);
    EXPECT_EQ(block(0).text(), entry("0", "again"));
}

TEST_F(LogPage, APortraitScreenHidesTitleAndCountAtTheNextMaintenance) {
    // Ends on a maintenance step, so the next one is exactly twelve steps away and the eleven
    // steps below must change nothing.
    steps(12);
    e().application().screenWidth = 720;
    e().application().screenHeight = 1280;
    steps(11);
    EXPECT_TRUE(page.title->gameObject().activeSelf());
    steps(1);
    EXPECT_FALSE(page.title->gameObject().activeSelf());
    EXPECT_FALSE(page.count->gameObject().activeSelf());
    e().application().screenWidth = 1280;
    e().application().screenHeight = 720;
    steps(12);
    EXPECT_TRUE(page.title->gameObject().activeSelf());
    EXPECT_TRUE(page.count->gameObject().activeSelf());
}

// Portrait is a width over height below 1: a square screen is not portrait.
TEST_F(LogPage, TitleAndCountShowUnlessTheWidthIsBelowTheHeight) {
    struct Case {
        int width, height;
        bool shown;
    };
    const Case cases[] = {{1000, 1000, true}, {999, 1000, false}, {1001, 1000, true}, {720, 720, true}};
    for (const Case& c : cases) {
        e().application().screenWidth = c.width;
        e().application().screenHeight = c.height;
        // Nothing is logged, so no step is skipped and twelve steps hold exactly one maintenance
        // for each case.
        steps(12);
        EXPECT_EQ(page.title->gameObject().activeSelf(), c.shown) << c.width << " x " << c.height;
        EXPECT_EQ(page.count->gameObject().activeSelf(), c.shown) << c.width << " x " << c.height;
    }
}

// A block is switched off once its start lies 3000 units or more from the scroll position, above
// it or below it; the newest block is left alone.
TEST_F(LogPage, ABlockExactly3000FromTheScrollPositionIsSwitchedOff) {
    for (int n = 0; n < 12; ++n) GameLog::Log("entry");
    steps(3);  // block 0 full, the pause, block 1 opened: block 0 is no longer the newest
    ASSERT_EQ(GameLog::AllTextOBJ.size(), 2u);
    // With the block's start at 0, the scroll value alone is its distance. The quarters in the
    // cases are exact in a float, so the limit is tested without rounding.
    ASSERT_EQ(GameLog::AllTextOBJ[0]->anchoredPosition.y, 0);
    struct Case {
        float scroll;
        bool shown;
    };
    const Case cases[] = {{-3000, false},   {-2999.75f, true}, {3000, false},
                          {2999.75f, true}, {0, true},         {-3000.25f, false}};
    for (const Case& c : cases) {
        page.content->anchoredPosition.y = c.scroll;
        steps(12);
        EXPECT_EQ(GameLog::AllTextOBJ[0]->gameObject().activeSelf(), c.shown) << "scrolled to " << c.scroll;
        // Block 1 starts lower by block 0's height, so one of the scrolls to 3000 and -3000 leaves
        // its start more than 3000 away. It stays on as the newest block.
        EXPECT_TRUE(GameLog::AllTextOBJ[1]->gameObject().activeSelf()) << "scrolled to " << c.scroll;
    }
}

TEST_F(LogPage, TheSearchPageButtonShowsAndHidesIt) {
    core->open_InputPage();
    EXPECT_TRUE(page.search->activeSelf());
    core->open_InputPage();
    EXPECT_FALSE(page.search->activeSelf());
}

TEST(GameLogColour, ToRGBHexTruncatesEachChannelAndLeavesAlphaOut) {
    // 0.5 * 255 is 127.5, cut to 127, which is 7F; rounding would give 80.
    EXPECT_EQ(GameLog::ToRGBHex({0.5f, 0.5f, 0.5f, 1}), "#7F7F7F");
    EXPECT_EQ(GameLog::ToRGBHex({1, 1, 1, 0}), "#FFFFFF");
    // Channels are clamped to 0 and 1 first: -1 gives 00 and 2 gives FF. 0.1 * 255 is 25.5, cut to
    // 25, which is 19.
    EXPECT_EQ(GameLog::ToRGBHex({-1, 2, 0.1f, 1}), "#00FF19");
}

}  // namespace
