#include "engine/http/image.hpp"

#include <fmt/format.h>

#include <climits>
#include <memory>

// A private copy of the decoder: memory input only, PNG, JPEG and GIF only.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#include <stb_image.h>

namespace engine::http {

namespace {

ImageResult failure(std::string error) { return ImageResult{{}, std::move(error)}; }

}  // namespace

ImageResult decodeImage(std::string_view bytes, const ImageLimits& limits) {
    if (bytes.size() > INT_MAX) {
        return failure(fmt::format("image data of {} bytes is too large", bytes.size()));
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(data, size, &width, &height, &channels) == 0) {
        return failure(fmt::format("not a PNG, JPEG or GIF image ({})", stbi_failure_reason()));
    }
    if (width > limits.maxWidth || height > limits.maxHeight) {
        return failure(fmt::format("image of {}x{} pixels is over the limit of {}x{}", width, height, limits.maxWidth,
                                   limits.maxHeight));
    }
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, size, &width, &height, &channels, STBI_rgb_alpha), &stbi_image_free);
    if (!pixels) {
        return failure(fmt::format("image could not be decoded ({})", stbi_failure_reason()));
    }
    const std::size_t byteCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    return ImageResult{Image{width, height, std::vector<std::uint8_t>(pixels.get(), pixels.get() + byteCount)}, {}};
}

}  // namespace engine::http
