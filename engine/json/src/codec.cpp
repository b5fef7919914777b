/*
 * Converts numbers and times between C++ and JSON forms, and decides what happens when a JSON
 * value does not fit its field. The functions that return bool throw a ReadError with the field's
 * path on a strict path and return false on a lenient one, so the same reading code serves both
 * modes. Those named throw raise the error whatever the path's mode.
 */
#include "engine/json/codec.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <charconv>
#include <cmath>

namespace engine::json {

std::optional<std::int64_t> wholeNumber(double value) {
    // Both bounds are powers of two, so exact as doubles; NaN fails every comparison.
    constexpr double kLowest = -0x1p63;
    constexpr double kPastHighest = 0x1p63;
    // The range test comes first because casting a double outside the int64 range is undefined.
    // 2^63 itself is refused, being one more than the largest int64. 3.0 gives 3; 3.5 gives
    // nothing.
    if (!(value >= kLowest && value < kPastHighest) || std::trunc(value) != value) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace engine::json

namespace engine::json::detail {

namespace {

std::string integerKind(int bits, bool isSigned) {
    return fmt::format("a {}-bit {} integer", bits, isSigned ? "signed" : "unsigned");
}

// Numbers are shown with their value; other values by type only, so no text content leaks.
std::string describeValue(const Value& value) {
    if (value.is_number()) {
        return fmt::format("number {}", value.dump());
    }
    return value.type_name();
}

}  // namespace

void throwWrongType(const FieldPath& path, std::string_view expected, const Value& got) {
    throw ReadError(path.text(), fmt::format("expected {}, got {}", expected, describeValue(got)));
}

// A lenient read builds no message: a hostile reply may hold millions of misfits.
bool wrongType(const FieldPath& path, std::string_view expected, const Value& got) {
    if (!path.lenient()) {
        throwWrongType(path, expected, got);
    }
    return false;
}

// Takes the width and sign instead of finished text, so a lenient path skips that formatting too;
// 32 and true read "a 32-bit signed integer".
bool notInteger(const FieldPath& path, int bits, bool isSigned, const Value& got) {
    if (!path.lenient()) {
        throwWrongType(path, integerKind(bits, isSigned), got);
    }
    return false;
}

bool integerOutOfRange(const FieldPath& path, int bits, bool isSigned, const Value& got) {
    if (!path.lenient()) {
        throw ReadError(path.text(), fmt::format("{} is out of range for {}", got.dump(), integerKind(bits, isSigned)));
    }
    return false;
}

bool floatOutOfRange(const FieldPath& path, int bits, const Value& got) {
    if (!path.lenient()) {
        throw ReadError(path.text(), fmt::format("{} is out of range for a {}-bit float", got.dump(), bits));
    }
    return false;
}

bool invalid(const FieldPath& path, std::string_view problem) {
    if (!path.lenient()) {
        throw ReadError(path.text(), problem);
    }
    return false;
}

void throwUnknownKey(const FieldPath& path, const std::vector<std::string_view>& known) {
    throw ReadError(path.text(), fmt::format("is not a known key (known: {})", fmt::join(known, ", ")));
}

void throwMissing(const FieldPath& path) { throw ReadError(path.text(), "is missing"); }

// Widening 0.1f directly gives 0.10000000149011612; going through its shortest decimal text,
// "0.1", gives the double 0.1.
Value shortestFloat(float value) {
    if (!std::isfinite(value)) {
        return static_cast<double>(value);
    }
    // Room enough for the longest shortest form, such as -1.17549435e-38 with 15 characters.
    std::array<char, 32> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    double widened = 0.0;
    std::from_chars(text.data(), written.ptr, widened);
    return widened;
}

std::string isoDateTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // floor rounds towards the past, so times before 1970 keep a non-negative time of day: 1 ms
    // before the epoch gives 1969-12-31T23:59:59.999Z.
    const auto millis = floor<milliseconds>(time);
    const auto day = floor<days>(millis);
    const year_month_day date{day};
    const hh_mm_ss clock{millis - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                       clock.minutes().count(), clock.seconds().count(), clock.subseconds().count());
}

}  // namespace engine::json::detail
