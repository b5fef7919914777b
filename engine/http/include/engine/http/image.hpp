#pragma once

#include "engine/http/settings.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace engine::http {

// The bytes of an Image. A decoded image keeps the decoder's own buffer, so decoding costs no
// copy; bytes given to the constructor are copied once.
class PixelBytes {
public:
    using value_type = std::uint8_t;
    using iterator = const std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    PixelBytes() = default;
    explicit PixelBytes(std::span<const std::uint8_t> bytes);
    PixelBytes(const PixelBytes& other) : PixelBytes(other.view()) {}
    PixelBytes& operator=(const PixelBytes& other);
    PixelBytes(PixelBytes&&) noexcept = default;
    PixelBytes& operator=(PixelBytes&&) noexcept = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::uint8_t* data() const { return bytes_.get(); }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size_; }
    std::uint8_t operator[](std::size_t at) const { return bytes_[at]; }
    std::span<const std::uint8_t> view() const { return {data(), size_}; }
    operator std::span<const std::uint8_t>() const { return view(); }

    friend bool operator==(const PixelBytes& a, const PixelBytes& b);

private:
    friend struct PixelBytesAccess;
    struct Free {
        void operator()(std::uint8_t* bytes) const;
    };

    std::unique_ptr<std::uint8_t[], Free> bytes_;
    std::size_t size_ = 0;
};

// Decoded pixels: width × height RGBA8, 4 bytes per pixel, rows from the top of the image down.
struct Image {
    int width = 0;
    int height = 0;
    PixelBytes rgba;
};

// An image, or why there is none.
struct [[nodiscard]] ImageResult {
    Image image;        // empty unless ok()
    std::string error;  // empty when ok()

    bool ok() const { return error.empty(); }
};

// An image's size as its header gives it, before any pixel is decoded.
struct [[nodiscard]] ImageSize {
    int width = 0;
    int height = 0;
    std::string error;  // empty when ok()

    bool ok() const { return error.empty(); }
};

// Reads the header of PNG, JPEG or GIF bytes; other formats, a side of 0 pixels and data the
// decoder would mishandle are an error (the same refusals as decodeImage's). Any thread may call it.
ImageSize readImageSize(std::string_view bytes);

// Why an image of `size` is over `limits` ("image of WxH pixels is over the limit of WxH"), or
// empty when it is within them.
[[nodiscard]] std::string overTheLimits(const ImageSize& size, const ImageLimits& limits);

// Decodes PNG, JPEG or GIF (its first frame) bytes. Other formats, images over the limits and
// images without a pixel are rejected with an error. Runs on the calling thread: about 20 ms per
// megapixel of PNG on a desktop core (bench/bench_http.cpp); peak memory is the decoder's, the result is not copied.
// Any thread may call it.
ImageResult decodeImage(std::string_view bytes, const ImageLimits& limits = {});
// The same for bytes whose header has been read already: `header` is readImageSize(bytes), ok.
ImageResult decodeImage(std::string_view bytes, const ImageSize& header, const ImageLimits& limits);

}  // namespace engine::http
