#pragma once
// Typed entry numbers of the log page's search page: hexadecimal 32-bit integers.

#include <cstdint>
#include <string_view>

enum class HexNumberError { None, NotHexadecimal, TooLarge };

struct [[nodiscard]] HexNumber {
    std::int32_t value = 0;
    HexNumberError error = HexNumberError::None;
};

// Hexadecimal digits (either case, no prefix, no sign) with white space (tab, line breaks,
// vertical tab, form feed, space) allowed around them. Leading zeros don't count; more than eight
// digits are TooLarge; eight digits with the top bit set give a negative number.
HexNumber parseHexNumber(std::string_view text);
