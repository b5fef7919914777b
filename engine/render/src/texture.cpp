/*
 * Keeps an image as rows of four bytes per pixel and converts to and from float colours. Image
 * files come in through fromImageRows(), which reverses the row order; the pixel methods work on
 * the stored order.
 */
#include "engine/render/texture.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Clamps before scaling so that the cast can't wrap. 0.5 becomes 127.5 and rounds to 128.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

const char* textureFormatName(TextureFormat format) {
    switch (format) {
        case TextureFormat::RGBA32: return "RGBA32";
    }
    return "RGBA32";
}

// Sizes below 1 become 1, so there is at least one pixel for getPixel() to clamp to. New pixels
// are opaque white.
Texture::Texture(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      rgba_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 255) {}

std::shared_ptr<Texture> Texture::fromImageRows(int width, int height, std::span<const std::uint8_t> rgba) {
    auto t = std::make_shared<Texture>(width, height);
    const size_t row = static_cast<size_t>(t->width_) * 4;
    // A buffer of the wrong size isn't read at all, and the texture stays white.
    if (rgba.size() != row * static_cast<size_t>(t->height_)) return t;
    for (int y = 0; y < t->height_; ++y) {
        // With three rows, row 0 is copied from source row 2.
        const auto* src = rgba.data() + static_cast<size_t>(t->height_ - 1 - y) * row;
        std::copy(src, src + row, t->rgba_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row));
    }
    return t;
}

bool Texture::setPixels(std::span<const Color> pixels) {
    // A wrong count changes nothing.
    if (pixels.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_)) return false;
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgba_[i * 4 + 0] = toByte(pixels[i].r);
        rgba_[i * 4 + 1] = toByte(pixels[i].g);
        rgba_[i * 4 + 2] = toByte(pixels[i].b);
        rgba_[i * 4 + 3] = toByte(pixels[i].a);
    }
    return true;
}

void Texture::setPixel(int x, int y, Color c) {
    // Writes outside the image are ignored, whereas getPixel() reads the nearest edge pixel.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    rgba_[i + 0] = toByte(c.r);
    rgba_[i + 1] = toByte(c.g);
    rgba_[i + 2] = toByte(c.b);
    rgba_[i + 3] = toByte(c.a);
}

Color Texture::getPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return {rgba_[i] / 255.0f, rgba_[i + 1] / 255.0f, rgba_[i + 2] / 255.0f, rgba_[i + 3] / 255.0f};
}

}  // namespace engine
