#pragma once

// Reading and writing plain records as JSON, keyed by field name, in declaration order.
//
// Writing puts every declared field, absent optionals as null. Reading is lenient: keys that are
// present are read, keys the record does not declare are passed over, missing keys and null values
// leave the field as it was (a fresh record's empty value). Any-value and date-time fields are
// written but never read. A value of the wrong type for a field throws ReadError naming the field.

#include "engine/json/codec.hpp"
#include "engine/json/error.hpp"
#include "engine/json/field.hpp"

#include <string>
#include <string_view>

namespace engine::json {

// The deepest nesting of arrays and objects that parse() accepts ([[1]] is two levels). Deeper
// documents are refused before they are built: the library's copy, compare and dump recurse.
inline constexpr int kMaxDepth = 256;

// Parses JSON text; throws ParseError on bad syntax, invalid UTF-8, empty text, a number out of
// the double range (1e400) or nesting deeper than kMaxDepth. Every reader of outside JSON goes
// through here.
Value parse(std::string_view text);

// Compact text with no spaces ({"a":1,"b":[true]}); non-ASCII stays UTF-8, invalid UTF-8 in
// strings is written as U+FFFD.
std::string toText(const Value& json);

template <Record T>
Value toJson(const T& record) {
    return Codec<T>::write(record);
}

template <Record T>
std::string toText(const T& record) {
    return toText(toJson(record));
}

// The top level must be an object; throws ReadError otherwise (also for null).
template <Record T>
T fromJson(const Value& json) {
    T record{};
    Codec<T>::read(json, record, FieldPath{});
    return record;
}

template <Record T>
T fromText(std::string_view text) {
    return fromJson<T>(parse(text));
}

}  // namespace engine::json
