#pragma once
// A small point-filtered texture of flat colours for models made with
// engine::primitives::FacetBuilder: up to 64 swatches of 4 x 4 texels on the left, and beside
// them square pictures of 32 x 32 texels (a racing number, a crowd, a chequered banner).

#include <memory>

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"

namespace scenes {

class Palette {
public:
    static constexpr int kSwatches = 64;
    static constexpr int kPictureSize = 32;

    // Every texel starts as `fill`.
    explicit Palette(int pictures = 0, engine::Color fill = engine::Color::white());

    // A swatch of colour `c` (the next free one; the last one again once all are used) and the
    // texture coordinate of its middle.
    engine::Vector2 add(engine::Color c);
    // Picture `picture`'s texel (x, y), from its bottom-left corner.
    void setPicturePixel(int picture, int x, int y, engine::Color c);
    // Texture coordinates of the point (u, v) of picture `picture`, u and v from 0 to 1.
    engine::Vector2 pictureUv(int picture, float u, float v) const;

    // Made ready for drawing (applied) on every call.
    std::shared_ptr<engine::Texture> texture() const;

private:
    std::shared_ptr<engine::Texture> texture_;
    int next_ = 0;
    int pictures_;
};

// Draws `number` (0 to 99) in `ink` on a round `plate` filling picture `picture`, `around` in its
// corners.
void paintNumberPlate(Palette& palette, int picture, int number, engine::Color plate, engine::Color ink,
                      engine::Color around);

}  // namespace scenes
