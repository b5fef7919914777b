/*
 * Turns text of several Unicode encodings into valid UTF-8. decodeText picks the decoder from the
 * byte order mark, drops the mark, and takes unmarked bytes as UTF-8. Malformed input never fails:
 * each decoder puts U+FFFD in its place and goes on. utf8SequenceAt is the shared step for UTF-8,
 * telling its caller how far to advance and whether those bytes are valid.
 */
#include "engine/core/text_encoding.hpp"

#include <cstdint>

namespace engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values past U+10FFFF have no UTF-8 form; decodeUtf32 relies on this check, as
    // it passes its values on untested.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    auto unit = [&](size_t i) -> char16_t {
        auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char16_t u = unit(i);
        // A pair needs four bytes from i on, hence i + 3; a high surrogate at the very end falls
        // through to the replacement below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Only the unpaired half is replaced; the unit after it is decoded on its own in the next
        // round.
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
    // A lone last byte is half a unit and still leaves a visible mark.
    if (i < bytes.size()) appendUtf8(out, kReplacement);
    return out;
}

std::string decodeUtf32(std::string_view bytes, bool bigEndian) {
    std::string out;
    size_t i = 0;
    for (; i + 3 < bytes.size(); i += 4) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            // The most significant byte is taken first, which is the last of the four in
            // little-endian order.
            auto byte = static_cast<uint8_t>(bytes[i + static_cast<size_t>(bigEndian ? k : 3 - k)]);
            v = v << 8 | byte;
        }
        appendUtf8(out, static_cast<char32_t>(v));
    }
    if (i < bytes.size()) appendUtf8(out, kReplacement);
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

// `at` must be inside `bytes`. The length is at least 1 for malformed input too, so loops that add
// it always move on.
Utf8Sequence utf8SequenceAt(std::string_view bytes, std::size_t at) {
    const auto c = static_cast<uint8_t>(bytes[at]);
    if (c < 0x80) return {1, true};
    // 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF are continuation bytes; none
    // of them may begin a sequence.
    int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    // These bytes fell into the three-byte case above.
    if (c >= 0xF5) len = 0;
    char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    int taken = 1;
    bool valid = len > 0;
    for (; valid && taken < len; ++taken) {
        if (at + static_cast<size_t>(taken) >= bytes.size()) {
            valid = false;
            break;
        }
        auto cc = static_cast<uint8_t>(bytes[at + static_cast<size_t>(taken)]);
        if ((cc & 0xC0) != 0x80) {
            valid = false;
            break;
        }
        cp = cp << 6 | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    if (valid &&
        ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)))
        valid = false;
    if (valid) return {static_cast<size_t>(len), true};
    // The byte that broke the sequence is not counted: E2 82 41 gives length 2, and the 'A' is
    // then read as a character of its own.
    return {static_cast<size_t>(taken > 1 ? taken : 1), false};
}

std::string decodeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const Utf8Sequence sequence = utf8SequenceAt(bytes, i);
        if (sequence.valid) out.append(bytes.substr(i, sequence.length));
        else appendUtf8(out, kReplacement);
        i += sequence.length;
    }
    return out;
}

std::string decodeText(std::string_view bytes) {
    if (startsWith(bytes, "\xEF\xBB\xBF")) return decodeUtf8(bytes.substr(3));
    // Must come before the UTF-16 test, whose mark FF FE is also the start of this one. The
    // explicit length keeps the zero bytes, at which a plain literal would end.
    if (startsWith(bytes, std::string_view("\xFF\xFE\x00\x00", 4))) return decodeUtf32(bytes.substr(4), false);
    if (startsWith(bytes, std::string_view("\x00\x00\xFE\xFF", 4))) return decodeUtf32(bytes.substr(4), true);
    if (startsWith(bytes, "\xFF\xFE")) return decodeUtf16(bytes.substr(2), false);
    if (startsWith(bytes, "\xFE\xFF")) return decodeUtf16(bytes.substr(2), true);
    return decodeUtf8(bytes);
}

}  // namespace engine
