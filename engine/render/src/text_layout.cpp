/*
 * Turns a string into placed lines and runs. layout() gets the styled runs, from the rich text
 * parser or as one plain run, decodes them into measured glyphs, and breaks these into lines at
 * newlines and at the wrap width. addLine() then places one line below the previous ones, using
 * the glyphs, styles and settings that layout() has stored, so those must be ready first.
 */
#include "engine/render/text_layout.hpp"

#include <algorithm>

namespace engine {

// Anchors count along rows of three: value 5 is column 2 and row 1, which gives a horizontal share
// of 1 and a vertical share of 0.5.
float horizontalShare(TextAnchor anchor) { return static_cast<float>(static_cast<int>(anchor) % 3) * 0.5f; }
float verticalShare(TextAnchor anchor) { return static_cast<float>(static_cast<int>(anchor) / 3) * 0.5f; }

// Reads one character at `pos`, which must be inside the text, and moves `pos` past it. Malformed
// input gives U+FFFD and moves on by a single byte, so a loop over the text makes progress. The
// bytes E2 82 AC give 2, then 0x82, then 0x20AC.
char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // pos + extra is the index of the last byte needed, so it must be less than the size.
    if (pos + static_cast<std::size_t>(extra) >= text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(pos + static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return cp;
}

void TextLayout::layout(const Fonts& fonts, std::string_view text, const TextLayoutSettings& settings) {
    settings_ = settings;
    runs_.clear();
    lines_.clear();
    glyphs_.clear();
    width_ = height_ = 0;
    if (settings.richText) {
        parser_.parse(text, styled_);
    } else {
        styled_.clear();
        if (!text.empty()) styled_.push_back({0, text.size(), {}});
    }

    for (std::size_t s = 0; s < styled_.size(); ++s) {
        const RichTextRun& run = styled_[s];
        const float size = run.style.size > 0 ? run.style.size : settings.fontSize;
        const Font& font = fonts.get(run.style.bold || settings.bold ? FontStyle::Bold : FontStyle::Regular);
        std::size_t pos = run.offset;
        const std::size_t end = run.offset + run.length;
        while (pos < end) {
            const std::size_t start = pos;
            // Cutting the text at the run's end, not its start, keeps `pos` an offset into the
            // whole text and stops a character from reading into the next tag.
            const char32_t cp = decodeUtf8(text.substr(0, end), pos);
            const bool newline = cp == '\n';
            glyphs_.push_back({start, pos - start, newline ? 0.0f : font.advance(cp, size), size, s,
                               cp == ' ' || cp == '\t', newline});
        }
    }

    const bool wrap = settings.wrapWidth > 0;
    std::size_t lineStart = 0;
    std::size_t breakAt = 0;  // glyph a wrapped line may start at (after a space); 0: none yet
    float x = 0;
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        const Glyph& g = glyphs_[i];
        if (g.newline) {
            addLine(fonts, lineStart, i, g.size);
            lineStart = i + 1;
            breakAt = 0;
            x = 0;
            continue;
        }
        // A line takes at least one glyph, even one wider than the limit, or the loop would emit
        // empty lines. Spaces may hang over the edge without causing a break.
        if (wrap && !g.space && i > lineStart && x + g.advance > settings.wrapWidth) {
            // Breaks after the last space, or inside the word if there was none. With width 50 and
            // advances of 10, "abc defg" overflows at e; the new line starts at d.
            const std::size_t next = breakAt > lineStart ? breakAt : i;
            addLine(fonts, lineStart, next, g.size);
            lineStart = next;
            breakAt = 0;
            x = 0;
            // The glyphs moved down to the new line were measured on the old one, so x is summed
            // again: 10 for the d above.
            for (std::size_t k = lineStart; k < i; ++k) x += glyphs_[k].advance;
        }
        if (g.space) breakAt = i + 1;
        x += g.advance;
    }
    // Text that ends in a newline gets an empty last line. Empty text gets no line.
    if (lineStart < glyphs_.size() || (!glyphs_.empty() && glyphs_.back().newline))
        addLine(fonts, lineStart, glyphs_.size(), settings.fontSize);
}

void TextLayout::addLine(const Fonts& fonts, std::size_t begin, std::size_t end, float fallbackSize) {
    // Trailing spaces don't count towards the width, so they don't shift aligned text, but they
    // still count for the height below.
    std::size_t visibleEnd = end;
    while (visibleEnd > begin && glyphs_[visibleEnd - 1].space) --visibleEnd;

    float height = 0, ascent = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const Glyph& g = glyphs_[i];
        const Font& font =
            fonts.get(styled_[g.style].style.bold || settings_.bold ? FontStyle::Bold : FontStyle::Regular);
        height = std::max(height, font.lineHeight(g.size));
        ascent = std::max(ascent, font.ascent(g.size));
    }
    // An empty line has no glyphs to measure, so it takes its height from the fallback size.
    if (begin == end) {
        const Font& font = fonts.get(settings_.bold ? FontStyle::Bold : FontStyle::Regular);
        height = font.lineHeight(fallbackSize);
        ascent = font.ascent(fallbackSize);
    }

    TextLine line{height_, 0, height, runs_.size(), 0};
    float x = 0;
    for (std::size_t i = begin; i < visibleEnd; ++i) {
        const Glyph& g = glyphs_[i];
        const RichTextStyle& style = styled_[g.style].style;
        const bool bold = style.bold || settings_.bold;
        // Glyphs of one style follow each other without a gap in the source text, so a run can be
        // described by an offset and a length.
        const bool joins = i > begin && glyphs_[i - 1].style == g.style;
        if (!joins) {
            const Font& font = fonts.get(bold ? FontStyle::Bold : FontStyle::Regular);
            // The offset puts runs of different sizes on one baseline: with ascents 16 and 8, the
            // smaller run starts 8 lower.
            runs_.push_back({g.offset, 0, x, height_ + ascent - font.ascent(g.size), 0, g.size,
                             style.color.value_or(settings_.color), bold});
            ++line.runCount;
        }
        PlacedRun& run = runs_.back();
        run.length = g.offset + g.length - run.offset;
        run.width += g.advance;
        x += g.advance;
    }
    line.width = x;
    lines_.push_back(line);
    width_ = std::max(width_, x);
    height_ += height;
}

}  // namespace engine
