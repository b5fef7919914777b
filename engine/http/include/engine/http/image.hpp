#pragma once

#include "engine/http/settings.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::http {

// Decoded pixels: width × height RGBA8, 4 bytes per pixel, rows from the top of the image down.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// An image, or why there is none.
struct [[nodiscard]] ImageResult {
    Image image;        // empty unless ok()
    std::string error;  // empty when ok()

    bool ok() const { return error.empty(); }
};

// Decodes PNG, JPEG or GIF (its first frame) bytes. Other formats and images over the limits are
// rejected with an error. Runs on the calling thread: about 20 ms per megapixel of PNG on a
// desktop core (bench/bench_http.cpp).
ImageResult decodeImage(std::string_view bytes, const ImageLimits& limits = {});

}  // namespace engine::http
