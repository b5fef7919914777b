#pragma once
// Glyph metrics of the game's font (DejaVu Sans from the system's fonts, read with
// stb_truetype). Layout and the renderer use the same file, so measured text matches drawn text.
//
// Sizes are pixel heights from the lowest descender to the highest ascender (as the GUI's font
// sizes are), not em sizes. Characters outside Latin-1 are measured and drawn as '?'.

#include <array>
#include <memory>
#include <string>

namespace engine {

enum class FontStyle { Regular, Bold };

class Font {
public:
    // The shared font of a style, loaded at first use. When the file cannot be read the stand-in
    // of fixedWidth() takes its place (and the renderer falls back to the GUI's built-in font).
    static const Font& get(FontStyle style);
    // nullptr when the file is missing or not a font.
    static std::unique_ptr<Font> fromFile(const std::string& path);
    // Metrics without a font file: every character 0.5 of the size wide, ascent 0.8 of the size.
    static std::unique_ptr<Font> fixedWidth();
    // Where the font of a style is read from.
    static std::string defaultPath(FontStyle style);

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();

    // Horizontal advance of one character at `size`.
    float advance(char32_t codepoint, float size) const;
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

}  // namespace engine
