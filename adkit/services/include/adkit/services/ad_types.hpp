#pragma once
// The kit's enumerations and its layer and tag names.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace VorsaSdkScript {

enum class ImageRatio : int32_t {
    Ratio160x600 = 0,
    Ratio250x250 = 1,
    Ratio300x50 = 2,
    Ratio300x250 = 3,
    Ratio300x600 = 4,
    Ratio320x50 = 5,
    Ratio320x100 = 6,
    Ratio320x480 = 7,
    Ratio480x320 = 8,
    Ratio728x90 = 9,
    Ratio768x1024 = 10,
    Ratio1024x768 = 11,
    Ratio240x400 = 12,
};
inline constexpr int kImageRatioCount = 13;

enum class VideoRatio : int32_t {
    Ratio6x5 = 0,
    Ratio4x15 = 1,
    Ratio32x5 = 2,
    Ratio1x2 = 3,
    Ratio364x45 = 4,
    Ratio970x250 = 5
};
enum class AudioType : int32_t { Fixed = 0, DopllerEffect = 1 };
enum class AdType : int32_t {
    DisplayAds = 0,
    AudioAds_AvailableSoon = 1,
    ClickableAds_AvailableSoon = 2,
    VideoAds_AvailableSoon = 3
};

// Width and height in ad pixels of each size, in the enumeration's order.
struct AdSize {
    int width;
    int height;
};
inline constexpr std::array<AdSize, kImageRatioCount> kAdSizes{{{160, 600},
                                                                {250, 250},
                                                                {300, 50},
                                                                {300, 250},
                                                                {300, 600},
                                                                {320, 50},
                                                                {320, 100},
                                                                {320, 480},
                                                                {480, 320},
                                                                {728, 90},
                                                                {768, 1024},
                                                                {1024, 768},
                                                                {240, 400}}};
constexpr AdSize adSize(ImageRatio r) { return kAdSizes[static_cast<size_t>(r)]; }

// The enumerator's name, made from its size ("Ratio160x600", ...): the keys of the settings
// asset's adUnitID map.
std::string imageRatioName(ImageRatio r);
// The size with that enumerator name; none for any other text.
std::optional<ImageRatio> imageRatioNamed(std::string_view name);

class AdTagLayerClass {
public:
    static const std::string Layer;  // "m_VorsaAdLayer"
    static const std::string Tag;    // "m_VorsaAdTag"
};

}  // namespace VorsaSdkScript
