// Decoding a downloaded image: any bytes give an image within the limits, whole and of the size
// its header gives, or an error.
// The limits are below the game's so that the fuzzer reaches them often.

#include <cstddef>
#include <cstdint>

#include "engine/http/image.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr engine::http::ImageLimits limits{.maxWidth = 640, .maxHeight = 480};
    const engine::http::ImageResult result = engine::http::decodeImage(fuzz::asText(data, size), limits);
    const engine::http::Image& image = result.image;
    if (!result.ok()) {
        fuzz::check(image.width == 0 && image.height == 0 && image.rgba.empty(), "a failed decode holds no image");
        return 0;
    }
    fuzz::check(
        image.width > 0 && image.width <= limits.maxWidth && image.height > 0 && image.height <= limits.maxHeight,
        "a decoded image is within the limits");
    // The native-ads client budgets an image by its header's size before it decodes it.
    const engine::http::ImageSize header = engine::http::readImageSize(fuzz::asText(data, size));
    fuzz::check(header.ok() && header.width == image.width && header.height == image.height,
                "a decoded image has the size its header gives");
    fuzz::check(image.rgba.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4,
                "a decoded image holds 4 bytes a pixel");
    // Under ASan a buffer shorter than its size stops here.
    fuzz::check(image.rgba[image.rgba.size() - 1] == image.rgba.view().back(), "the last pixel can be read");
    return 0;
}
