#include "engine/http/image.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

// A private copy of the decoder: memory input only, PNG, JPEG and GIF only. PixelBytes allocates
// and frees with the decoder's own STBI_MALLOC and STBI_FREE, so it can keep a decoded buffer.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#include <stb_image.h>

namespace engine::http {

// Hands a malloc'd buffer to PixelBytes without copying it.
struct PixelBytesAccess {
    static PixelBytes adopt(std::uint8_t* bytes, std::size_t size) {
        PixelBytes pixels;
        pixels.bytes_.reset(bytes);
        pixels.size_ = size;
        return pixels;
    }
};

void PixelBytes::Free::operator()(std::uint8_t* bytes) const { STBI_FREE(bytes); }

PixelBytes::PixelBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    bytes_.reset(static_cast<std::uint8_t*>(STBI_MALLOC(bytes.size())));
    if (!bytes_) {
        throw std::bad_alloc();
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.get());
    size_ = bytes.size();
}

PixelBytes& PixelBytes::operator=(const PixelBytes& other) {
    if (this != &other) {
        *this = PixelBytes(other);
    }
    return *this;
}

bool operator==(const PixelBytes& a, const PixelBytes& b) { return std::ranges::equal(a.view(), b.view()); }

namespace {

ImageResult failure(std::string error) { return ImageResult{{}, std::move(error)}; }

}  // namespace

ImageSize readImageSize(std::string_view bytes) {
    if (bytes.size() > INT_MAX) return {0, 0, fmt::format("image data of {} bytes is too large", bytes.size())};
    ImageSize size;
    int channels = 0;
    if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                              &size.width, &size.height, &channels) == 0)
        size.error = fmt::format("not a PNG, JPEG or GIF image ({})", stbi_failure_reason());
    return size;
}

ImageResult decodeImage(std::string_view bytes, const ImageLimits& limits) {
    const ImageSize header = readImageSize(bytes);
    if (!header.ok()) return failure(header.error);
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int width = header.width;
    int height = header.height;
    int channels = 0;
    if (width > limits.maxWidth || height > limits.maxHeight) {
        return failure(fmt::format("image of {}x{} pixels is over the limit of {}x{}", width, height, limits.maxWidth,
                                   limits.maxHeight));
    }
    stbi_uc* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, STBI_rgb_alpha);
    if (pixels == nullptr) {
        return failure(fmt::format("image could not be decoded ({})", stbi_failure_reason()));
    }
    const std::size_t byteCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    return ImageResult{Image{width, height, PixelBytesAccess::adopt(pixels, byteCount)}, {}};
}

}  // namespace engine::http
