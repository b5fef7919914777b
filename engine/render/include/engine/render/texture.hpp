#pragma once
// An RGBA8 image for materials and UI images. Pixels are kept on the CPU; the renderer uploads
// them to the graphics device after apply(), before the next draw that uses the texture.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

// How a texture's pixels are stored: RGBA32 is 8 bits each of red, green, blue and alpha.
enum class TextureFormat { RGBA32 };
// "RGBA32".
const char* textureFormatName(TextureFormat format);

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Repeat, Clamp };

class Texture {
public:
    // A width x height texture, every pixel opaque white. Sizes below 1 become 1.
    Texture(int width, int height);
    // From decoded image bytes: RGBA8, rows from the top of the image down (as decoders give them).
    static std::shared_ptr<Texture> fromImageRows(int width, int height, std::span<const std::uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return TextureFormat::RGBA32; }

    // Pixels from the bottom row up, each row left to right: (0, 0) is the bottom-left texel,
    // the one at texture coordinate (0, 0). Colours are clamped to 0..1.
    // Ignored (returns false) unless the count is width x height.
    [[nodiscard]] bool setPixels(std::span<const Color> pixels);
    void setPixel(int x, int y, Color c);
    Color getPixel(int x, int y) const;
    // RGBA8 bytes, bottom row first.
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }

    // Publishes pixel changes to the graphics device.
    void apply() { ++revision_; }
    std::uint64_t revision() const { return revision_; }

    // The resource's name for a texture read from the game's resources; empty for one made in code.
    std::string name;
    // The address it was downloaded from, set by whoever downloads it; empty for any other texture.
    std::string sourceUrl;
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Repeat;

private:
    int width_, height_;
    std::vector<std::uint8_t> rgba_;
    std::uint64_t revision_ = 1;
};

}  // namespace engine
