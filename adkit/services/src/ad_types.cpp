/*
 * Defines the ad layer and tag names and converts image ratios to and from names built from their
 * pixel sizes.
 */
#include "adkit/services/ad_types.hpp"

#include <fmt/format.h>

namespace VorsaSdkScript {

const std::string AdTagLayerClass::Layer = "m_VorsaAdLayer";
const std::string AdTagLayerClass::Tag = "m_VorsaAdTag";

std::string imageRatioName(ImageRatio r) {
    const AdSize size = adSize(r);
    return fmt::format("Ratio{}x{}", size.width, size.height);
}

// Compares against the names imageRatioName builds, so both directions stay in step; matching is
// exact.
std::optional<ImageRatio> imageRatioNamed(std::string_view name) {
    for (int i = 0; i < kImageRatioCount; ++i) {
        const auto ratio = static_cast<ImageRatio>(i);
        if (imageRatioName(ratio) == name) return ratio;
    }
    return std::nullopt;
}

}  // namespace VorsaSdkScript
