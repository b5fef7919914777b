#pragma once
// Glyph metrics of the game's font (DejaVu Sans from the system's fonts, read with
// stb_truetype). Layout and the renderer use the same file, so measured text matches drawn text.
//
// Sizes are pixel heights from the lowest descender to the highest ascender (as the GUI's font
// sizes are), not em sizes. Characters outside Latin-1 are measured and drawn as '?'.

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace engine {

class Engine;

enum class FontStyle { Regular, Bold };

class Font {
public:
    // nullptr when the file is missing or not a font.
    [[nodiscard]] static std::unique_ptr<Font> fromFile(const std::string& path);
    // Metrics without a font file: every character 0.5 of the size wide, ascent 0.8 of the size.
    static std::unique_ptr<Font> fixedWidth();
    // Where the font of a style is read from.
    static std::string defaultPath(FontStyle style);

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();

    // Horizontal advance of one character at `size`.
    float advance(char32_t codepoint, float size) const;
    // Characters drawn as nothing, with no advance: the zero-width space, non-joiner and joiner,
    // the word joiner (which the log puts after an outside '<') and the byte order mark.
    static constexpr std::array<char32_t, 5> kZeroWidth{0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF};
    static bool zeroWidth(char32_t codepoint) {
        return std::find(kZeroWidth.begin(), kZeroWidth.end(), codepoint) != kZeroWidth.end();
    }
    float ascent(float size) const { return ascentShare_ * size; }
    float lineHeight(float size) const { return size; }
    // The file the metrics come from; empty for the stand-in.
    const std::string& path() const { return path_; }

private:
    Font() = default;
    static char32_t drawable(char32_t codepoint);

    std::string path_;
    float ascentShare_ = 0.8f;
    // Advances of Latin-1 per unit of size.
    std::array<float, 256> advances_{};
};

// The engine's fonts, one per style, read once per engine: engine.extension<Fonts>(). When a
// file cannot be read the stand-in of Font::fixedWidth() takes its place (a warning in the
// engine's log for the regular style), and the renderer falls back to the GUI's built-in font.
class Fonts {
public:
    explicit Fonts(Engine& engine);
    const Font& get(FontStyle style) const { return style == FontStyle::Bold ? *bold_ : *regular_; }

private:
    std::unique_ptr<Font> regular_;
    std::unique_ptr<Font> bold_;
};

}  // namespace engine
