#pragma once

#include "engine/json/error.hpp"
#include "engine/json/field.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace engine::json {

// A JSON value with its object keys kept in insertion order.
using Value = nlohmann::ordered_json;

// How one C++ type is written to and read from JSON. Supported: std::string, bool, integers,
// floating point, records, std::optional and std::vector of those, Value ("any value") and
// std::chrono::system_clock::time_point (date-time). The last two are written but never read.
// Specialize it for further types: `readable`, `write(const T&)` and, when readable,
// `read(const Value&, T&, const FieldPath&)`, which sees non-null values only.
template <class T>
struct Codec;

namespace detail {

[[noreturn]] void throwWrongType(const FieldPath& path, std::string_view expected, const Value& got);
[[noreturn]] void throwNotInteger(const FieldPath& path, int bits, bool isSigned, const Value& got);
[[noreturn]] void throwIntegerOutOfRange(const FieldPath& path, int bits, bool isSigned, const Value& got);
[[noreturn]] void throwFloatOutOfRange(const FieldPath& path, int bits, const Value& got);
Value shortestFloat(float value);
std::string isoDateTime(std::chrono::system_clock::time_point time);

// Null reads as if the key were missing: the target keeps its value.
template <class T>
void readValue(const Value& json, T& out, const FieldPath& path) {
    if (!json.is_null()) {
        Codec<T>::read(json, out, path);
    }
}

}  // namespace detail

template <>
struct Codec<std::string> {
    static constexpr bool readable = true;
    static Value write(const std::string& value) { return value; }
    static void read(const Value& json, std::string& out, const FieldPath& path) {
        if (!json.is_string()) {
            detail::throwWrongType(path, "string", json);
        }
        out = json.get_ref<const std::string&>();
    }
};

template <>
struct Codec<bool> {
    static constexpr bool readable = true;
    static Value write(bool value) { return value; }
    static void read(const Value& json, bool& out, const FieldPath& path) {
        if (!json.is_boolean()) {
            detail::throwWrongType(path, "boolean", json);
        }
        out = json.get<bool>();
    }
};

// Integers accept JSON integers within the type's range only (3.5 or 3000000000 fail for int32_t).
template <std::integral T>
requires(!std::same_as<T, bool>) struct Codec<T> {
    static constexpr bool readable = true;
    static Value write(T value) { return value; }
    static void read(const Value& json, T& out, const FieldPath& path) {
        constexpr int bits = std::numeric_limits<T>::digits + (std::is_signed_v<T> ? 1 : 0);
        if (json.is_number_unsigned()) {
            store(json.get<std::uint64_t>(), out, path, json, bits);
        } else if (json.is_number_integer()) {
            store(json.get<std::int64_t>(), out, path, json, bits);
        } else {
            detail::throwNotInteger(path, bits, std::is_signed_v<T>, json);
        }
    }

private:
    static void store(auto value, T& out, const FieldPath& path, const Value& json, int bits) {
        if (!std::in_range<T>(value)) {
            detail::throwIntegerOutOfRange(path, bits, std::is_signed_v<T>, json);
        }
        out = static_cast<T>(value);
    }
};

// A float is written in its shortest decimal form (0.1f as 0.1, not 0.10000000149011612).
template <std::floating_point T>
struct Codec<T> {
    static constexpr bool readable = true;
    static Value write(T value) {
        if constexpr (std::same_as<T, float>) {
            return detail::shortestFloat(value);
        } else {
            return value;
        }
    }
    static void read(const Value& json, T& out, const FieldPath& path) {
        if (!json.is_number()) {
            detail::throwWrongType(path, "number", json);
        }
        const double value = json.get<double>();
        if (value < std::numeric_limits<T>::lowest() || value > std::numeric_limits<T>::max()) {
            detail::throwFloatOutOfRange(path, static_cast<int>(sizeof(T) * 8), json);
        }
        out = static_cast<T>(value);
    }
};

// Absent is written as null; null reads as absent.
template <class T>
struct Codec<std::optional<T>> {
    static constexpr bool readable = Codec<T>::readable;
    static Value write(const std::optional<T>& value) { return value ? Codec<T>::write(*value) : Value(); }
    static void read(const Value& json, std::optional<T>& out, const FieldPath& path) {
        out.emplace();
        Codec<T>::read(json, *out, path);
    }
};

// A null element reads as a default-constructed element.
template <class T>
struct Codec<std::vector<T>> {
    static constexpr bool readable = Codec<T>::readable;
    static Value write(const std::vector<T>& values) {
        Value array = Value::array();
        for (const T& value : values) {
            array.push_back(Codec<T>::write(value));
        }
        return array;
    }
    static void read(const Value& json, std::vector<T>& out, const FieldPath& path) {
        if (!json.is_array()) {
            detail::throwWrongType(path, "array", json);
        }
        out.clear();
        out.resize(json.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            detail::readValue(json[i], out[i], FieldPath(path, i));
        }
    }
};

// Any value: written as held (null when empty), never read.
template <>
struct Codec<Value> {
    static constexpr bool readable = false;
    static Value write(const Value& value) { return value; }
};

// Date-time: written as ISO 8601 UTC with milliseconds ("2024-05-01T12:30:00.000Z"), never read.
template <>
struct Codec<std::chrono::system_clock::time_point> {
    static constexpr bool readable = false;
    static Value write(std::chrono::system_clock::time_point time) { return detail::isoDateTime(time); }
};

// A record is a JSON object with its fields in declaration order. Reading fills the fields
// whose keys are present and passes over keys the record does not declare.
template <Record T>
struct Codec<T> {
    static constexpr bool readable = true;

    static Value write(const T& record) {
        Value object = Value::object();
        std::apply([&](const auto&... fields) { (writeField(object, record, fields), ...); }, T::fields());
        return object;
    }

    static void read(const Value& json, T& record, const FieldPath& path) {
        if (!json.is_object()) {
            detail::throwWrongType(path, "object", json);
        }
        std::apply([&](const auto&... fields) { (readField(json, record, fields, path), ...); }, T::fields());
    }

private:
    // Owner is T or a base of T (a field declared with &T::inheritedMember).
    template <class Owner, class Member>
    static void writeField(Value& object, const T& record, const Field<Owner, Member>& field) {
        static_assert(std::is_base_of_v<Owner, T>, "a field of another record");
        object[std::string(field.name)] = Codec<Member>::write(record.*field.member);
    }

    template <class Owner, class Member>
    static void readField(const Value& object, T& record, const Field<Owner, Member>& field, const FieldPath& path) {
        static_assert(std::is_base_of_v<Owner, T>, "a field of another record");
        if constexpr (Codec<Member>::readable) {
            const auto found = object.find(field.name);
            if (found != object.end()) {
                detail::readValue(*found, record.*field.member, FieldPath(path, field.name));
            }
        }
    }
};

}  // namespace engine::json
