#pragma once
// Lays out a label's text: rich-text styles, lines broken at '\n' and, with a wrap width, at
// spaces (a word wider than the line breaks between characters). Used to measure labels
// headless and to draw them, so both agree.

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/font.hpp"
#include "engine/render/rich_text.hpp"

namespace engine {

// Where text sits in its box.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
// 0, 0.5 or 1: how far along the free width (horizontal) or height (vertical, from the top) text sits.
float horizontalShare(TextAnchor anchor);
float verticalShare(TextAnchor anchor);

struct TextLayoutSettings {
    float fontSize = 14;
    Color color = Color::white();
    // 0 or less: lines break only at '\n'.
    float wrapWidth = 0;
    bool richText = true;
    bool bold = false;
    friend bool operator==(const TextLayoutSettings&, const TextLayoutSettings&) = default;
};

// Characters of one style on one line: `length` bytes of the source from `offset`.
struct PlacedRun {
    std::size_t offset = 0;
    std::size_t length = 0;
    // Top-left of the run's line box for its size, from the block's top-left, y growing down.
    float x = 0, y = 0;
    float width = 0;
    float size = 0;
    Color color;
    bool bold = false;
};

struct TextLine {
    float y = 0;       // top of the line, from the block's top
    float width = 0;   // without trailing spaces
    float height = 0;  // tallest size on the line
    std::size_t firstRun = 0, runCount = 0;
};

// Keeps its buffers between calls: laying out the same text again allocates nothing.
class TextLayout {
public:
    // Measured with `fonts`, the engine's (engine.extension<Fonts>()).
    void layout(const Fonts& fonts, std::string_view text, const TextLayoutSettings& settings);

    const std::vector<TextLine>& lines() const { return lines_; }
    const std::vector<PlacedRun>& runs() const { return runs_; }
    // Widest line, and the sum of the line heights (0 for empty text).
    float width() const { return width_; }
    float height() const { return height_; }

private:
    struct Glyph {
        std::size_t offset, length;
        float advance, size;
        std::size_t style;
        bool space, newline;
    };
    void addLine(const Fonts& fonts, std::size_t begin, std::size_t end, float fallbackSize);

    RichTextParser parser_;
    std::vector<RichTextRun> styled_;
    std::vector<Glyph> glyphs_;
    std::vector<PlacedRun> runs_;
    std::vector<TextLine> lines_;
    TextLayoutSettings settings_;
    float width_ = 0, height_ = 0;
};

// The next code point of UTF-8 text at `pos`, advancing `pos`; malformed bytes give U+FFFD.
char32_t decodeUtf8(std::string_view text, std::size_t& pos);

}  // namespace engine
