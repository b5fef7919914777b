#pragma once

// Reading and writing plain records as JSON, keyed by field name, in declaration order.
//
// Writing puts every declared field, absent optionals as null (those of an omittableField are
// left out). Reading fills the keys that are present, passes over keys the record does not
// declare, and leaves a field whose key is missing or null as it was (a fresh record's empty value). Any-value and
// date-time fields are written but never read. Our own files are read strictly (fromText, fromJson): a value of the
// wrong type for a field throws ReadError naming the field. Replies of outside services are read leniently
// (fromOutsideText, fromOutsideJson), as common JSON readers do: a number or boolean in a text
// field reads as its JSON text, a whole number reads into an integer field, and any other misfit
// leaves that field at its fresh value while the rest is read.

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

namespace detail {

template <Record T>
T readRecord(const Value& json, const FieldPath& at) {
    if (!json.is_object()) {
        throwWrongType(at, "object", json);
    }
    T record{};
    static_cast<void>(Codec<T>::read(json, record, at));
    return record;
}

template <Record T>
T readRecord(const Value& json, Reading reading) {
    return readRecord<T>(json, FieldPath(reading));
}

}  // namespace detail

// The top level must be an object, in either reading; throws ReadError otherwise (also for null).
template <Record T>
T fromJson(const Value& json) {
    return detail::readRecord<T>(json, Reading::Strict);
}

// A record read as the value at a place in a larger document, in that place's reading: errors
// name the field from there ("bidder.sizes" for a read at "bidder").
template <Record T>
T fromJson(const Value& json, const FieldPath& at) {
    return detail::readRecord<T>(json, at);
}

template <Record T>
T fromText(std::string_view text) {
    return fromJson<T>(parse(text));
}

template <Record T>
T fromOutsideJson(const Value& json) {
    return detail::readRecord<T>(json, Reading::Lenient);
}

// Text that is not JSON still throws ParseError.
template <Record T>
T fromOutsideText(std::string_view text) {
    return fromOutsideJson<T>(parse(text));
}

// A request that one of our servers answers, read as Reading::Checked says: strict, with whole
// floats taken as integers. ReadError names the field at fault.
template <Record T>
T fromRequestJson(const Value& json) {
    return detail::readRecord<T>(json, Reading::Checked);
}

// One value of an outside reply read as a field of type T is: T's fresh value for null or a value
// that does not fit (fromOutsideValue<std::string>(1.5) is "1.5"). For readers that walk a reply
// by hand.
template <class T>
T fromOutsideValue(const Value& json) {
    T value{};
    detail::readValue(json, value, FieldPath(Reading::Lenient));
    return value;
}

}  // namespace engine::json
