/*
 * Trims white space, then reads the digits from left to right into a 32-bit value, and reports bad
 * or oversized text through the error field.
 */
#include "devtools/logpage/hex_number.hpp"

namespace {

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

HexNumber parseHexNumber(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isWhiteSpace(text[begin])) ++begin;
    while (end > begin && isWhiteSpace(text[end - 1])) --end;
    if (begin == end) return {0, HexNumberError::NotHexadecimal};
    std::uint32_t value = 0;
    int digits = 0;
    for (std::size_t at = begin; at < end; ++at) {
        const int digit = digitValue(text[at]);
        if (digit < 0) return {0, HexNumberError::NotHexadecimal};
        if (digits == 0 && digit == 0) continue;
        // Digits past the eighth are counted but not shifted in, so a later bad character still
        // yields NotHexadecimal. 01F skips the zero, then gives 1 and 1 * 16 + 15 = 31.
        if (++digits <= 8) value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    if (digits > 8) return {0, HexNumberError::TooLarge};
    return {static_cast<std::int32_t>(value), HexNumberError::None};
}
