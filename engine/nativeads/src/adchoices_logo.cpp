// The AdChoices badge, drawn in code: a white "i" on a blue rounded square, 20 by 20 pixels.

#include <algorithm>
#include <cmath>

#include "client_impl.hpp"
#include "engine/render/texture.hpp"

namespace engine::nativeads {

std::shared_ptr<Texture> makeAdChoicesLogo() {
    constexpr int kSize = 20;
    constexpr float kCorner = 5;  // corner radius, pixels
    const Color badge{0.0f, 0.6f, 0.85f, 1}, letter{1, 1, 1, 1}, clear{0, 0, 0, 0};
    auto logo = std::make_shared<Texture>(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Distance outside the rounded square, from pixel centres.
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float cx = std::clamp(px, kCorner, kSize - kCorner), cy = std::clamp(py, kCorner, kSize - kCorner);
            const bool inside = std::hypot(px - cx, py - cy) <= kCorner;
            // The "i" (y counts from the bottom): a dot above a stem, centred.
            const bool stem = x >= 9 && x <= 10 && y >= 4 && y <= 11;
            const bool dot = x >= 9 && x <= 10 && y >= 14 && y <= 15;
            logo->setPixel(x, y, !inside ? clear : (stem || dot ? letter : badge));
        }
    }
    logo->name = "AdChoices";
    logo->filterMode = FilterMode::Point;
    logo->wrapMode = WrapMode::Clamp;
    logo->apply();
    return logo;
}

}  // namespace engine::nativeads
