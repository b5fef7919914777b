/*
 * Checks how text is broken into lines and runs, how the lines are measured, and how UTF-8 is
 * decoded. Expected widths and heights are computed from the same fonts the layout uses, so the
 * tests don't depend on the exact font metrics. Each test fills in the settings, calls layout()
 * and then reads lines and runs, where a line refers to its runs by first index and count.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.hpp"
#include "engine/render/text_layout.hpp"
#include "engine/render/text_mesh.hpp"

namespace {

// The fonts of one engine, kept for the whole test program.
const engine::Fonts& fonts() {
    // Created on the first call and shared by later tests, so the fonts are set up once. The
    // returned reference stays valid because the engine is static.
    static engine::Engine e;
    return e.extension<engine::Fonts>();
}

// `text` must be the very string that was laid out, since the runs hold only offsets into it.
std::string lineText(std::string_view text, const engine::TextLayout& layout, size_t line) {
    std::string out;
    const auto& l = layout.lines()[line];
    for (size_t r = l.firstRun; r < l.firstRun + l.runCount; ++r)
        out += std::string(text.substr(layout.runs()[r].offset, layout.runs()[r].length));
    return out;
}

// Adds up the advances byte by byte, so it is right for ASCII text only. The cast keeps a byte
// above 127 from turning negative.
float widthOf(std::string_view text, float size) {
    float w = 0;
    for (char c : text) w += fonts().get(engine::FontStyle::Regular).advance(static_cast<unsigned char>(c), size);
    return w;
}

TEST(TextLayout, BreaksAtNewlinesAndSumsLineHeights) {
    engine::TextLayout layout;
    engine::TextLayoutSettings s;
    s.fontSize = 20;
    layout.layout(fonts(), "one\ntwo\n\nfour", s);
    ASSERT_EQ(layout.lines().size(), 4u);
    EXPECT_EQ(lineText("one\ntwo\n\nfour", layout, 1), "two");
    // The empty line between two newlines has no runs but still takes a full line height, which is
    // why the total below is four lines.
    EXPECT_EQ(layout.lines()[2].runCount, 0u);
    const float line = fonts().get(engine::FontStyle::Regular).lineHeight(20);
    EXPECT_FLOAT_EQ(layout.height(), 4 * line);
    EXPECT_FLOAT_EQ(layout.lines()[3].y, 3 * line);
}

TEST(TextLayout, WrapsAtSpacesWithinTheWidth) {
    const std::string text = "alpha beta gamma";
    engine::TextLayout layout;
    engine::TextLayoutSettings s;
    s.fontSize = 16;
    // The small extra keeps rounding from pushing "beta" off the first line.
    s.wrapWidth = widthOf("alpha beta", 16) + 0.5f;
    layout.layout(fonts(), text, s);
    ASSERT_EQ(layout.lines().size(), 2u);
    EXPECT_EQ(lineText(text, layout, 0), "alpha beta");
    EXPECT_EQ(lineText(text, layout, 1), "gamma");
    // The space at the break belongs to neither line, so it must not add to the width.
    EXPECT_FLOAT_EQ(layout.lines()[0].width, widthOf("alpha beta", 16));
}

TEST(TextLayout, BreaksAWordWiderThanTheLine) {
    const std::string text = "abcdefgh";
    engine::TextLayout layout;
    engine::TextLayoutSettings s;
    s.fontSize = 16;
    // There is no space to break at, so the word is split where the next letter no longer fits:
    // four letters to a line.
    s.wrapWidth = widthOf("abcd", 16) + 0.1f;
    layout.layout(fonts(), text, s);
    ASSERT_EQ(layout.lines().size(), 2u);
    EXPECT_EQ(lineText(text, layout, 0), "abcd");
    EXPECT_EQ(lineText(text, layout, 1), "efgh");
}

TEST(TextLayout, RichSizesSetTheLineHeightAndStylesSplitRuns) {
    const std::string text = "a<size=40>B</size><color=red>c</color>";
    engine::TextLayout layout;
    engine::TextLayoutSettings s;
    s.fontSize = 10;
    layout.layout(fonts(), text, s);
    ASSERT_EQ(layout.lines().size(), 1u);
    ASSERT_EQ(layout.runs().size(), 3u);
    // The largest run sets the height of the whole line, not the base size of 10.
    EXPECT_FLOAT_EQ(layout.height(), fonts().get(engine::FontStyle::Regular).lineHeight(40));
    EXPECT_FLOAT_EQ(layout.runs()[1].size, 40);
    EXPECT_EQ(layout.runs()[2].color, (engine::Color{1, 0, 0, 1}));
    // Smaller runs sit on the same baseline as the large one: lower in the line box.
    EXPECT_GT(layout.runs()[0].y, layout.runs()[1].y);
    EXPECT_FLOAT_EQ(layout.runs()[1].x, layout.runs()[0].width);
}

TEST(TextLayout, EmptyTextHasNoHeight) {
    engine::TextLayout layout;
    layout.layout(fonts(), "", {});
    // No text gives no lines at all, unlike a blank line within a text, which has its height.
    EXPECT_TRUE(layout.lines().empty());
    EXPECT_EQ(layout.height(), 0);
}

TEST(TextLayout, PlainTextKeepsTagsAsCharacters) {
    engine::TextLayout layout;
    engine::TextLayoutSettings s;
    s.richText = false;
    layout.layout(fonts(), "<b>x</b>", s);
    ASSERT_EQ(layout.runs().size(), 1u);
    // With rich text off the tags are counted as text: 3 + 1 + 4 characters.
    EXPECT_EQ(layout.runs()[0].length, 8u);
    EXPECT_FALSE(layout.runs()[0].bold);
}

TEST(TextLayout, DecodesUtf8AndMarksBrokenBytes) {
    const std::string text = "\xC3\xA9x\xFF";
    size_t pos = 0;
    // `pos` moves on by the bytes used: from 0 to 2 for the two-byte letter, to 3 for "x" and to 4
    // for the broken byte. A byte that can't be decoded must still move it, or a loop over the
    // text would never end.
    EXPECT_EQ(engine::decodeUtf8(text, pos), U'\u00E9');
    EXPECT_EQ(engine::decodeUtf8(text, pos), U'x');
    EXPECT_EQ(engine::decodeUtf8(text, pos), U'\uFFFD');
    EXPECT_EQ(pos, text.size());
}

}  // namespace
