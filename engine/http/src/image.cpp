#include "engine/http/image.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>

// The project's one copy of the decoder (engine_http_image: the HTTP layer's downloads and the
// resources' textures): memory input only, PNG, JPEG and GIF only. PixelBytes allocates and frees
// with the decoder's own STBI_MALLOC and STBI_FREE, so it can keep a decoded buffer.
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
    // The buffer must come from STBI_MALLOC, since PixelBytes frees it with STBI_FREE, and size
    // must be its length in bytes.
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

// The copy is made in a temporary first, so a failed allocation leaves the target as it was.
PixelBytes& PixelBytes::operator=(const PixelBytes& other) {
    if (this != &other) {
        *this = PixelBytes(other);
    }
    return *this;
}

// Compares length and contents, not addresses; two empty buffers are equal.
bool operator==(const PixelBytes& a, const PixelBytes& b) { return std::ranges::equal(a.view(), b.view()); }

namespace {

ImageResult failure(std::string error) { return ImageResult{{}, std::move(error)}; }

// More pairs FF C4 than a real JPEG holds (the entropy-coded data cannot hold one): each costs a
// walk of up to 64 KiB below.
constexpr int kMaxTableMarkers = 256;

// Whether the decoder could meet a Huffman table of more than 256 codes. It would build one
// without checking and write past the table. The decoder reads a table definition after every
// pair FF C4 it takes for a marker, so every such pair is read as one here (a false match only
// refuses the image); past the end the decoder reads zeros, as here.
bool mayHoldOversizedHuffmanTable(std::string_view bytes) {
    int markers = 0;
    for (std::size_t at = 0; (at = bytes.find("\xff\xc4", at)) != std::string_view::npos; ++at) {
        if (++markers > kMaxTableMarkers) return true;
        std::size_t next = at + 2;
        const auto byte = [&] { return next < bytes.size() ? static_cast<unsigned char>(bytes[next++]) : 0; };
        int left = (byte() << 8 | byte()) - 2;
        while (left > 0 && next < bytes.size()) {
            byte();  // the table's class and number
            int codes = 0;
            for (int length = 0; length < 16; ++length) codes += byte();
            if (codes > 256) return true;
            next += static_cast<std::size_t>(codes);
            left -= 17 + codes;
        }
    }
    return false;
}

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// What in a PNG's chunks before IEND the decoder would mishandle, or nothing: a chunk declaring
// more data than follows (the decoder makes room for the declared length before reading it, 2 GB
// for a few bytes, and fails afterwards anyway), or an empty data chunk before the first data
// (copied from a buffer not yet made).
std::optional<std::string_view> pngChunkProblem(std::string_view bytes) {
    bool dataSeen = false;
    for (std::size_t at = kPngSignature.size(); at + 8 <= bytes.size();) {
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(bytes[at + i]);
        const std::string_view type = bytes.substr(at + 4, 4);
        if (length > bytes.size() - at - 8) return "PNG chunk runs past the end of the data";
        if (type == "IEND") break;
        if (type == "IDAT" && length == 0 && !dataSeen) return "empty PNG data chunk before the first data";
        dataSeen = dataSeen || type == "IDAT";
        at += 12 + std::size_t{length};  // length, type, data, checksum
    }
    return std::nullopt;
}

// Whether a scan of the JPEG decodes with a Huffman table that no table definition before it
// gave: the decoder keeps its tables in memory it never clears, and would read whatever is there.
// The segments are walked as the decoder walks them; a baseline scan uses its components' DC and
// AC tables, a progressive one its DC tables (first DC scans) or its AC tables (the others).
bool usesUndefinedHuffmanTable(std::string_view bytes) {
    const auto byte = [&](std::size_t at) -> std::size_t {
        return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
    };
    bool defined[2][4] = {};  // [DC, AC][table]
    bool progressive = false;
    std::size_t at = 2;  // past the start of image
    while (at + 1 < bytes.size()) {
        if (byte(at) != 0xff || byte(at + 1) == 0xff) {
            ++at;  // fill bytes
            continue;
        }
        const std::size_t marker = byte(at + 1);
        if (marker == 0xd9) break;  // end of image
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            at += 2;  // markers without a segment
            continue;
        }
        const std::size_t segment = at + 4;
        const std::size_t end = at + 2 + (byte(at + 2) << 8 | byte(at + 3));
        if (marker == 0xc2) progressive = true;
        if (marker == 0xc4) {
            for (std::size_t table = segment; table < end && table < bytes.size();) {
                const std::size_t kind = byte(table) >> 4, id = byte(table) & 15;
                if (kind <= 1 && id <= 3) defined[kind][id] = true;
                std::size_t codes = 0;
                for (std::size_t length = 1; length <= 16; ++length) codes += byte(table + length);
                table += 17 + codes;
            }
        } else if (marker == 0xda) {
            const std::size_t components = byte(segment);
            const std::size_t spectralStart = byte(segment + 1 + 2 * components);
            const std::size_t successiveHigh = byte(segment + 3 + 2 * components) >> 4;
            const bool usesDc = !progressive || (spectralStart == 0 && successiveHigh == 0);
            const bool usesAc = !progressive || spectralStart != 0;
            for (std::size_t c = 0; c < components; ++c) {
                const std::size_t tables = byte(segment + 2 + 2 * c), dc = tables >> 4, ac = tables & 15;
                if ((usesDc && dc <= 3 && !defined[0][dc]) || (usesAc && ac <= 3 && !defined[1][ac])) return true;
            }
            // The scan's data runs to the next marker: FF followed by neither 00 nor a restart.
            at = end;
            while (at + 1 < bytes.size() &&
                   !(byte(at) == 0xff && byte(at + 1) != 0x00 && (byte(at + 1) < 0xd0 || byte(at + 1) > 0xd7)))
                ++at;
            continue;
        }
        at = std::max(end, at + 2);
    }
    return false;
}

// Why the decoder must not see `bytes`, or nothing.
std::optional<std::string_view> refusedBeforeDecoding(std::string_view bytes) {
    if (bytes.starts_with(kPngSignature)) return pngChunkProblem(bytes);
    // Only a JPEG begins with FF; PNG and GIF data may hold FF C4 anywhere.
    if (bytes.starts_with('\xff') && mayHoldOversizedHuffmanTable(bytes)) {
        return "JPEG Huffman table of more than 256 codes";
    }
    if (bytes.starts_with('\xff') && usesUndefinedHuffmanTable(bytes))
        return "JPEG scan with an undefined Huffman table";
    return std::nullopt;
}

}  // namespace

ImageSize readImageSize(std::string_view bytes) {
    if (bytes.size() > INT_MAX) return {0, 0, fmt::format("image data of {} bytes is too large", bytes.size())};
    // The header reader already meets what the decoder would mishandle (a JPEG's tables come
    // before its size).
    if (const auto refused = refusedBeforeDecoding(bytes)) {
        return {0, 0, fmt::format("image could not be decoded ({})", *refused)};
    }
    ImageSize size;
    int channels = 0;
    if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                              &size.width, &size.height, &channels) == 0)
        size.error = fmt::format("not a PNG, JPEG or GIF image ({})", stbi_failure_reason());
    else if (size.width <= 0 || size.height <= 0)
        size.error = fmt::format("image of {}x{} pixels is empty", size.width, size.height);
    return size;
}

std::string overTheLimits(const ImageSize& size, const ImageLimits& limits) {
    if (size.width <= limits.maxWidth && size.height <= limits.maxHeight) return {};
    return fmt::format("image of {}x{} pixels is over the limit of {}x{}", size.width, size.height, limits.maxWidth,
                       limits.maxHeight);
}

ImageResult decodeImage(std::string_view bytes, const ImageLimits& limits) {
    const ImageSize header = readImageSize(bytes);
    if (!header.ok()) return failure(header.error);
    return decodeImage(bytes, header, limits);
}

ImageResult decodeImage(std::string_view bytes, const ImageSize& header, const ImageLimits& limits) {
    if (std::string over = overTheLimits(header, limits); !over.empty()) return failure(std::move(over));
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &width, &height, &channels, STBI_rgb_alpha);
    if (pixels == nullptr) {
        return failure(fmt::format("image could not be decoded ({})", stbi_failure_reason()));
    }
    const std::size_t byteCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    return ImageResult{Image{width, height, PixelBytesAccess::adopt(pixels, byteCount)}, {}};
}

}  // namespace engine::http
