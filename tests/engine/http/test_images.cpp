/*
 * Makes test images whose pixels depend only on their position and encodes them in memory. The PNG
 * and JPEG encoders first reduce the pixels to the channels they need; the library then passes its
 * output to a callback that collects it in a string. STB_IMAGE_WRITE_STATIC keeps the library's
 * functions local to this source file, so they cannot clash with another copy in the program.
 */
#include "test_images.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <vector>

namespace engine::http::test {

namespace {

// The context is the output string handed to the encoder. Output may come in several pieces, so
// each is added at the end.
void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Keeps the first channels of each pixel: with 3, (10, 20, 30, 40) becomes (10, 20, 30). More than
// 4 would read past the last pixel.
std::vector<std::uint8_t> withChannels(const Image& image, int channels) {
    std::vector<std::uint8_t> pixels;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        pixels.insert(pixels.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                      image.rgba.begin() + static_cast<std::ptrdiff_t>(i) + channels);
    }
    return pixels;
}

}  // namespace

// Values wrap at 256: the pixel at x = 7, y = 2 is (24, 140, 9, 248), as 280 becomes 24.
Image patternImage(int width, int height) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 70),
                                     static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(255 - x)});
        }
    }
    return Image{width, height, PixelBytes(rgba)};
}

std::string encodePng(const Image& image, int channels) {
    const std::vector<std::uint8_t> pixels = withChannels(image, channels);
    std::string png;
    // The last argument is the row length in bytes, without padding: 5 pixels of 4 channels make
    // 20.
    stbi_write_png_to_func(&append, &png, image.width, image.height, channels, pixels.data(), image.width * channels);
    return png;
}

std::string encodeJpeg(const Image& image) {
    const std::vector<std::uint8_t> pixels = withChannels(image, 3);
    std::string jpeg;
    stbi_write_jpg_to_func(&append, &jpeg, image.width, image.height, 3, pixels.data(), 90);
    return jpeg;
}

std::string encodeBmp(const Image& image) {
    std::string bmp;
    stbi_write_bmp_to_func(&append, &bmp, image.width, image.height, 4, image.rgba.data());
    return bmp;
}

std::string onePixelGif() {
    static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                        0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00,
                                        0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    // The length is given explicitly because the data contains zero bytes, where a plain C string
    // would end.
    return {reinterpret_cast<const char*>(gif), sizeof(gif)};
}

}  // namespace engine::http::test
