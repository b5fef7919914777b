// The dev server's made-up ads: each reads as an ad (a brand, a line, a call to action), at every
// billboard size the circuits use, and no word of it is the ad's size.

#include "creative_image.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "engine/http/image.hpp"

namespace {

struct Size {
    int width, height;
};
// Banners, boxes and tall boards, as the circuits place them.
constexpr Size kSizes[] = {{728, 90},   {320, 50},  {300, 50},  {320, 100}, {300, 250},  {250, 250}, {480, 320},
                           {1024, 768}, {160, 600}, {300, 600}, {240, 400}, {768, 1024}, {320, 480}};

TEST(CreativeImage, EverySizeIsABrandALineAndACallToActionWithNoSizeInIt) {
    const devserver::CreativeCopy copy = devserver::creativeCopy("NIGHT RACE");
    EXPECT_EQ(copy.line, "NIGHT RACE");
    EXPECT_FALSE(copy.brand.empty());
    EXPECT_FALSE(copy.action.empty());
    for (std::string_view words : {copy.brand, copy.action})
        EXPECT_TRUE(std::none_of(words.begin(), words.end(), [](char c) { return std::isdigit(c); })) << words;
    for (const Size& s : kSizes) {
        const std::string png = devserver::drawCreativePng(s.width, s.height, "NIGHT RACE", {40, 60, 150});
        const engine::http::ImageResult decoded = engine::http::decodeImage(png);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        EXPECT_EQ(decoded.image.width, s.width);
        EXPECT_EQ(decoded.image.height, s.height);
    }
}

// The button of the call to action is the one large light area inside the frame: a creative
// without it is the old test card.
TEST(CreativeImage, TheCallToActionStandsOnALightButton) {
    for (const Size& s : kSizes) {
        const std::string png = devserver::drawCreativePng(s.width, s.height, "NIGHT RACE", {40, 60, 150});
        const engine::http::ImageResult decoded = engine::http::decodeImage(png);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        const auto& img = decoded.image;
        const std::uint8_t* px = img.rgba.data();
        constexpr size_t channels = 4;
        long light = 0;
        const int frame = std::max(1, std::min(s.width, s.height) / 30) * 3;
        for (int y = frame; y < s.height - frame; ++y)
            for (int x = frame; x < s.width - frame; ++x)
                if (px[(static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)) * channels] >
                    200)
                    ++light;
        const long inside = static_cast<long>(s.width - 2 * frame) * (s.height - 2 * frame);
        EXPECT_GT(light * 20, inside) << s.width << "x" << s.height << ": no button";
    }
}

}  // namespace
