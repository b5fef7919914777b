/*
 * Packs flat colours and small pictures into a single texture, so that meshes of many colours can
 * share one material. Colours fill a square block of swatches at the left, in the order they are
 * added, and the pictures stand in a row to the right of it. Callers keep the uv that add or
 * pictureUv returns, and texture() applies the pixels written so far before sharing the texture.
 */
#include "scenes/palette.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

namespace scenes {

using engine::Color;
using engine::Vector2;

namespace {

constexpr int kSwatchTexels = 4;
constexpr int kSwatchColumns = 8;
constexpr int kSwatchArea = kSwatchTexels * kSwatchColumns;  // 32 texels square

// Digits 0 to 9 in a 3 x 5 grid, rows from the top, bit 2 the left column.
constexpr std::uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

}  // namespace

Palette::Palette(int pictures, Color fill)
    : texture_(std::make_shared<engine::Texture>(kSwatchArea + kPictureSize * std::max(pictures, 0), kSwatchArea)),
      pictures_(std::max(pictures, 0)) {
    for (int y = 0; y < texture_->height(); ++y)
        for (int x = 0; x < texture_->width(); ++x) texture_->setPixel(x, y, fill);
    texture_->filterMode = engine::FilterMode::Point;
    texture_->wrapMode = engine::WrapMode::Clamp;
}

Vector2 Palette::add(Color c) {
    // Once the swatches run out, each further colour repaints the last one, and whatever already
    // maps to that swatch changes colour with it.
    const int index = std::min(next_, kSwatches - 1);
    next_ = std::min(next_ + 1, kSwatches);
    const int x0 = (index % kSwatchColumns) * kSwatchTexels, y0 = (index / kSwatchColumns) * kSwatchTexels;
    for (int y = 0; y < kSwatchTexels; ++y)
        for (int x = 0; x < kSwatchTexels; ++x) texture_->setPixel(x0 + x, y0 + y, c);
    const float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    // The uv points at the swatch's middle, two texels from each of its edges, so rounding cannot
    // pick up a neighbour: swatch 9 starts at texel (4, 4) and is read at (6, 6).
    return {(static_cast<float>(x0) + kSwatchTexels * 0.5f) / w, (static_cast<float>(y0) + kSwatchTexels * 0.5f) / h};
}

void Palette::setPicturePixel(int picture, int x, int y, Color c) {
    // Writes outside the picture are dropped, so they cannot spill into the swatches or the next
    // picture.
    if (picture < 0 || picture >= pictures_ || x < 0 || y < 0 || x >= kPictureSize || y >= kPictureSize) return;
    texture_->setPixel(kSwatchArea + picture * kPictureSize + x, y, c);
}

Vector2 Palette::pictureUv(int picture, float u, float v) const {
    const float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    const float x = static_cast<float>(kSwatchArea + picture * kPictureSize) + std::clamp(u, 0.0f, 1.0f) * kPictureSize;
    return {x / w, std::clamp(v, 0.0f, 1.0f) * kPictureSize / h};
}

std::shared_ptr<engine::Texture> Palette::texture() const {
    texture_->apply();
    return texture_;
}

void paintNumberPlate(Palette& palette, int picture, int number, Color plate, Color ink, Color around) {
    constexpr int n = Palette::kPictureSize;
    const float r = n * 0.5f - 0.5f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = static_cast<float>(x) - r, dy = static_cast<float>(y) - r;
            palette.setPicturePixel(picture, x, y, dx * dx + dy * dy <= r * r ? plate : around);
        }
    const std::string digits = std::to_string(std::clamp(number, 0, 99));
    constexpr int scale = 4, gap = 2;
    // Digits are 12 wide and 2 apart: "7" takes 12 pixels, "42" takes 26.
    const int width = static_cast<int>(digits.size()) * 3 * scale + (static_cast<int>(digits.size()) - 1) * gap;
    const int left = (n - width) / 2, bottom = (n - 5 * scale) / 2;
    for (size_t d = 0; d < digits.size(); ++d) {
        const auto& rows = kDigits[digits[d] - '0'];
        const int x0 = left + static_cast<int>(d) * (3 * scale + gap);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                // 4 >> col tests bit 2 for the left column: a row value of 6 sets the left and
                // middle cells.
                if (!(rows[row] & (4 >> col))) continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx)
                        palette.setPicturePixel(picture, x0 + col * scale + sx, bottom + (4 - row) * scale + sy, ink);
            }
    }
}

}  // namespace scenes
