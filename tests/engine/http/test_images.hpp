#pragma once

#include "engine/http/image.hpp"

#include <string>

namespace engine::http::test {

// A width × height RGBA image whose every pixel differs from its neighbours.
Image patternImage(int width, int height);

// The image encoded by stb_image_write. channels 3 drops alpha.
std::string encodePng(const Image& image, int channels = 4);
std::string encodeJpeg(const Image& image);
std::string encodeBmp(const Image& image);

// The smallest GIF: one white pixel.
std::string onePixelGif();

}  // namespace engine::http::test
