#include "adkit/services/ad_types.hpp"

namespace VorsaSdkScript {

const std::string AdTagLayerClass::Layer = "m_VorsaAdLayer";
const std::string AdTagLayerClass::Tag = "m_VorsaAdTag";

std::optional<ImageRatio> imageRatioNamed(std::string_view name) {
    for (int i = 0; i < kImageRatioCount; ++i) {
        if (kImageRatioNames[static_cast<size_t>(i)] == name) return static_cast<ImageRatio>(i);
    }
    return std::nullopt;
}

}  // namespace VorsaSdkScript
