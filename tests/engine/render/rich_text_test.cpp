/*
 * Checks the rich text parser, which cuts a string into runs of equal style, and its colour
 * parser. The table cases turn the runs into one readable line through describe() and compare that
 * with the expected text. A separate test feeds in thousands of nested tags and inspects the runs
 * directly. Markup that can't be understood has to come out as ordinary text.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/render/rich_text.hpp"

namespace {

using engine::Color;

// "text|b|size|color" per run, colour as #RRGGBBAA or "-".
std::string describe(std::string_view source) {
    std::string out;
    for (const auto& run : engine::parseRichText(source)) {
        if (!out.empty()) out += " / ";
        // Offsets and lengths refer to the original source with its tags, so cutting from `source`
        // also proves that no tag has slipped into a run.
        out += std::string(source.substr(run.offset, run.length));
        out += run.style.bold ? "|b" : "|-";
        if (run.style.size > 0) {
            out += '|';
            // Written in tenths to keep one decimal without printing a float: 12.8 becomes 128,
            // and 16 becomes 160. A size of 0 means that no tag set one.
            out += std::to_string(static_cast<int>(run.style.size * 10));
        } else {
            out += "|-";
        }
        if (run.style.color) {
            const Color c = *run.style.color;
            char hex[16];
            // Adding 0.5 rounds to the nearest byte instead of cutting down. The ten characters
            // and the terminator fit the buffer as long as the components are between 0 and 1.
            std::snprintf(hex, sizeof hex, "|#%02X%02X%02X%02X", static_cast<int>(c.r * 255 + 0.5f),
                          static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f),
                          static_cast<int>(c.a * 255 + 0.5f));
            out += hex;
        } else {
            out += "|-";
        }
    }
    return out;
}

// `name` becomes part of the test's name, so it has to be unique in the table and made of letters
// and digits.
struct RichTextCase {
    const char* name;
    const char* source;
    const char* expected;
};

class RichText : public ::testing::TestWithParam<RichTextCase> {};

TEST_P(RichText, Parses) { EXPECT_EQ(describe(GetParam().source), GetParam().expected); }

// Closing a tag ends only its own kind. In UnclosedInsideClosed the </b> leaves the inner colour
// open, so "z" is no longer bold but still red.
const RichTextCase kCases[] = {
    {"Plain", "hello", "hello|-|-|-"},
    {"NamedColor", "<color=yellow>0</color>", "0|-|-|#FFFF00FF"},
    {"NamedColorAnyCase", "<color=Green>ok</color>", "ok|-|-|#008000FF"},
    {"HexColor", "<color=#FF534A>err</color>", "err|-|-|#FF534AFF"},
    {"HexColorWithAlpha", "<color=#FFC10780>w</color>", "w|-|-|#FFC10780"},
    {"Bold", "a<b>b</b>c", "a|-|-|- / b|b|-|- / c|-|-|-"},
    {"DecimalSize", "<size=12.8>trace</size>", "trace|-|128|-"},
    {"Nesting", "<size=16><color=Green><b>Client is verified </b></color></size>",
     "Client is verified |b|160|#008000FF"},
    {"InnerColorWins", "<color=red>a<color=blue>b</color>c</color>",
     "a|-|-|#FF0000FF / b|-|-|#0000FFFF / c|-|-|#FF0000FF"},
    {"UnknownTagShownAsText", "<i>x</i>", "<i>x</i>|-|-|-"},
    {"BadColorShownAsText", "<color=nope>x</color>", "<color=nope>x</color>|-|-|-"},
    {"BadSizeShownAsText", "<size=-3>x", "<size=-3>x|-|-|-"},
    {"CloseWithoutOpenShownAsText", "a</b>c", "a</b>c|-|-|-"},
    {"UnclosedAppliesToEnd", "<color=#557799>7 : text", "7 : text|-|-|#557799FF"},
    {"UnclosedInsideClosed", "<b>x<color=red>y</b>z", "x|b|-|- / y|b|-|#FF0000FF / z|-|-|#FF0000FF"},
    {"LoneAngleBracket", "a < b", "a < b|-|-|-"},
    {"EmptyTextNoRuns", "", ""},
    {"OnlyTagsNoRuns", "<b></b>", ""},
};

INSTANTIATE_TEST_SUITE_P(Markup, RichText, ::testing::ValuesIn(kCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// About 160 KB of tags nested 4000 deep, every kind mixed, closed in reverse, then a tail of
// lone '<' with one '>' at the very end.
TEST(RichText, DeepNestingParsesToTheSameStylesAsShallow) {
    constexpr int kDepth = 4000;
    std::string text;
    for (int i = 0; i < kDepth; ++i) {
        const char* color = i % 2 ? "#00FF00" : "red";
        // Level i sets size i + 1 and a colour by parity, then adds one digit, so each depth has a
        // style of its own.
        text += "<b><color=" + std::string(color) + "><size=" + std::to_string(i + 1) + ">" + std::to_string(i % 10);
    }
    for (int i = kDepth - 1; i >= 0; --i) text += "</size></color></b>" + std::to_string(i % 10);
    const std::size_t tail = text.size();
    // Searching for a '>' afresh from each of these '<' would walk nearly the whole tail each
    // time, some 200 million steps in total.
    text += std::string(20000, '<') + ">";
    ASSERT_GT(text.size(), 150000u);
    const auto runs = engine::parseRichText(text);
    // Each level leaves one digit on the way in and one on the way out, and a change of style on
    // either side keeps the digits in separate runs.
    ASSERT_EQ(runs.size(), 2u * kDepth);
    // The digit at depth `depth`: one byte (the last one runs on into the tail), styled by every
    // open level.
    auto check = [&](const engine::RichTextRun& run, int digit, int depth) {
        // `digit` is the level that wrote the character, `depth` the number of levels open around
        // it. The innermost open level is depth - 1: at depth 2 that is level 1, which is odd and
        // therefore green, with size 2.
        EXPECT_EQ(text[run.offset], static_cast<char>('0' + digit % 10)) << depth;
        if (depth == 0) {
            EXPECT_EQ(run.style, engine::RichTextStyle{});
            return;
        }
        EXPECT_EQ(run.length, 1u) << depth;
        EXPECT_TRUE(run.style.bold) << depth;
        EXPECT_EQ(run.style.size, static_cast<float>(depth)) << depth;
        EXPECT_EQ(run.style.color, (depth - 1) % 2 ? (Color{0, 1, 0, 1}) : (Color{1, 0, 0, 1})) << depth;
    };
    for (int i = 0; i < kDepth; ++i) {
        check(runs[static_cast<size_t>(i)], i, i + 1);
        // Counts from the back, since the closing half was written from the deepest level
        // outwards. The digit of level i comes after that level's closing tags, so only i levels
        // are still open; i = 0 is the last run.
        check(runs[static_cast<size_t>(2 * kDepth - 1 - i)], i, i);
    }
    // The tail has no tag: shown as written, in one piece with the last digit, unstyled.
    EXPECT_EQ(runs.back().offset + runs.back().length, text.size());
    EXPECT_EQ(runs.back().offset, tail - 1);
}

TEST(RichTextColor, NamesAndHex) {
    EXPECT_EQ(engine::parseRichTextColor("white"), (Color{1, 1, 1, 1}));
    EXPECT_EQ(engine::parseRichTextColor("#000000"), (Color{0, 0, 0, 1}));
    // Five digits fit neither the six-digit nor the eight-digit form, and G is not a hex digit.
    // Both give no colour instead of a partly read one.
    EXPECT_FALSE(engine::parseRichTextColor("#12345"));
    EXPECT_FALSE(engine::parseRichTextColor("#GG0000"));
    EXPECT_FALSE(engine::parseRichTextColor(""));
}

}  // namespace
