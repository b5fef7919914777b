#pragma once

#include "engine/json/error.hpp"
#include "engine/json/field.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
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
// floating point, records, std::optional and std::vector of those, objects as std::map or, in their
// order, as std::vector<std::pair<std::string, T>>, Value ("any value") and
// std::chrono::system_clock::time_point (date-time). The last two are written but never read.
// Specialize it for further types: `readable`, `write(const T&)` and, when readable,
// `bool read(const Value&, T&, const FieldPath&)`, which sees non-null values only (null too when
// it declares `static constexpr bool readsNull = true`: a type that tells null from absent). A value that
// does not fit goes to one of the detail:: misfit functions below: a strict read throws there, a
// lenient one returns their false, and the caller resets the target to its fresh value.
template <class T>
struct Codec;

// The value as a 64-bit signed integer when it is whole and within that range (320.0 gives 320;
// 320.5, 1e19, infinities and NaN give nothing).
std::optional<std::int64_t> wholeNumber(double value);

namespace detail {

[[noreturn]] void throwWrongType(const FieldPath& path, std::string_view expected, const Value& got);
// Misfits: ReadError naming the field when the read is strict, false when it is lenient.
[[nodiscard]] bool wrongType(const FieldPath& path, std::string_view expected, const Value& got);
[[nodiscard]] bool notInteger(const FieldPath& path, int bits, bool isSigned, const Value& got);
[[nodiscard]] bool integerOutOfRange(const FieldPath& path, int bits, bool isSigned, const Value& got);
[[nodiscard]] bool floatOutOfRange(const FieldPath& path, int bits, const Value& got);
// A value of the right type that a codec of its own refuses; problem says why ("is not a colour").
[[nodiscard]] bool invalid(const FieldPath& path, std::string_view problem);
[[noreturn]] void throwUnknownKey(const FieldPath& path, const std::vector<std::string_view>& known);
[[noreturn]] void throwMissing(const FieldPath& path);
Value shortestFloat(float value);
std::string isoDateTime(std::chrono::system_clock::time_point time);

// Null reads as if the key were missing: the target keeps its value. A value that a lenient read
// does not take leaves the target at its fresh value.
template <class T>
constexpr bool kReadsNull = requires {
    requires Codec<T>::readsNull;
};

template <class T>
constexpr bool kIsOptional = false;
template <class T>
constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
void readValue(const Value& json, T& out, const FieldPath& path) {
    if ((!json.is_null() || kReadsNull<T>)&&!Codec<T>::read(json, out, path)) {
        out = T{};
    }
}

}  // namespace detail

// A lenient read takes a number or boolean as its JSON text (1.5 as "1.5", 1e3 as "1000.0", true
// as "true").
template <>
struct Codec<std::string> {
    static constexpr bool readable = true;
    static Value write(const std::string& value) { return value; }
    [[nodiscard]] static bool read(const Value& json, std::string& out, const FieldPath& path) {
        if (json.is_string()) {
            out = json.get_ref<const std::string&>();
            return true;
        }
        if (path.lenient() && (json.is_number() || json.is_boolean())) {
            out = json.dump();
            return true;
        }
        return detail::wrongType(path, "string", json);
    }
};

template <>
struct Codec<bool> {
    static constexpr bool readable = true;
    static Value write(bool value) { return value; }
    [[nodiscard]] static bool read(const Value& json, bool& out, const FieldPath& path) {
        if (!json.is_boolean()) {
            return detail::wrongType(path, "boolean", json);
        }
        out = json.get<bool>();
        return true;
    }
};

// Integers accept JSON integers within the type's range only (3.5 or 3000000000 fail for int32_t);
// a lenient or checked read also takes a whole float in range (320.0 as 320).
template <std::integral T>
requires(!std::same_as<T, bool>) struct Codec<T> {
    static constexpr bool readable = true;
    static Value write(T value) { return value; }
    [[nodiscard]] static bool read(const Value& json, T& out, const FieldPath& path) {
        if (json.is_number_unsigned()) {
            return store(json.get<std::uint64_t>(), out, path, json);
        }
        if (json.is_number_integer()) {
            return store(json.get<std::int64_t>(), out, path, json);
        }
        if (path.takesWholeFloats() && json.is_number_float()) {
            if (const std::optional<std::int64_t> whole = wholeNumber(json.get<double>())) {
                return store(*whole, out, path, json);
            }
        }
        return detail::notInteger(path, kBits, std::is_signed_v<T>, json);
    }

private:
    static constexpr int kBits = std::numeric_limits<T>::digits + (std::is_signed_v<T> ? 1 : 0);

    [[nodiscard]] static bool store(auto value, T& out, const FieldPath& path, const Value& json) {
        if (!std::in_range<T>(value)) {
            return detail::integerOutOfRange(path, kBits, std::is_signed_v<T>, json);
        }
        out = static_cast<T>(value);
        return true;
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
    [[nodiscard]] static bool read(const Value& json, T& out, const FieldPath& path) {
        if (!json.is_number()) {
            return detail::wrongType(path, "number", json);
        }
        const double value = json.get<double>();
        if (value < std::numeric_limits<T>::lowest() || value > std::numeric_limits<T>::max()) {
            return detail::floatOutOfRange(path, static_cast<int>(sizeof(T) * 8), json);
        }
        out = static_cast<T>(value);
        return true;
    }
};

// Absent is written as null (left out for an omittableField); null, and a value a lenient read
// does not take, read as absent.
template <class T>
struct Codec<std::optional<T>> {
    static constexpr bool readable = Codec<T>::readable;
    static Value write(const std::optional<T>& value) { return value ? Codec<T>::write(*value) : Value(); }
    [[nodiscard]] static bool read(const Value& json, std::optional<T>& out, const FieldPath& path) {
        out.emplace();
        return Codec<T>::read(json, *out, path);
    }
};

// A null element, and one a lenient read does not take, reads as a default-constructed element.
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
    [[nodiscard]] static bool read(const Value& json, std::vector<T>& out, const FieldPath& path) {
        if (!json.is_array()) {
            return detail::wrongType(path, "array", json);
        }
        out.clear();
        out.resize(json.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            detail::readValue(json[i], out[i], FieldPath(path, i));
        }
        return true;
    }
};

// An object keyed by text, in key order; each value read as a field under its key.
template <class T, class Compare>
struct Codec<std::map<std::string, T, Compare>> {
    static constexpr bool readable = Codec<T>::readable;
    static Value write(const std::map<std::string, T, Compare>& values) {
        Value object = Value::object();
        for (const auto& [key, value] : values) {
            object[key] = Codec<T>::write(value);
        }
        return object;
    }
    [[nodiscard]] static bool read(const Value& json, std::map<std::string, T, Compare>& out, const FieldPath& path) {
        if (!json.is_object()) {
            return detail::wrongType(path, "object", json);
        }
        out.clear();
        for (const auto& member : json.items()) {
            T value{};
            detail::readValue(member.value(), value, FieldPath(path, member.key()));
            out.insert_or_assign(member.key(), std::move(value));
        }
        return true;
    }
};

// An object as its members in the order they stand (a std::map would sort them), for keys whose
// order means something (bidder codes, first named first); each value read as a field under its key.
template <class T>
struct Codec<std::vector<std::pair<std::string, T>>> {
    static constexpr bool readable = Codec<T>::readable;
    static Value write(const std::vector<std::pair<std::string, T>>& members) {
        Value object = Value::object();
        for (const auto& [key, value] : members) {
            object[key] = Codec<T>::write(value);
        }
        return object;
    }
    [[nodiscard]] static bool read(const Value& json, std::vector<std::pair<std::string, T>>& out,
                                   const FieldPath& path) {
        if (!json.is_object()) {
            return detail::wrongType(path, "object", json);
        }
        out.clear();
        out.reserve(json.size());
        for (const auto& member : json.items()) {
            out.emplace_back(member.key(), T{});
            detail::readValue(member.value(), out.back().second, FieldPath(path, member.key()));
        }
        return true;
    }
};

// Any value: written as held (null when empty), never read.
template <>
struct Codec<Value> {
    static constexpr bool readable = false;
    static Value write(const Value& value) { return value; }
};

// A value of any type, read and written as given (null reads as absent, as for every field): for
// a member that holds one of several types, or a part that its reader takes whole.
struct RawValue {
    Value value;
};

template <>
struct Codec<RawValue> {
    static constexpr bool readable = true;
    static Value write(const RawValue& raw) { return raw.value; }
    [[nodiscard]] static bool read(const Value& json, RawValue& out, const FieldPath&) {
        out.value = json;
        return true;
    }
};

// Date-time: written as ISO 8601 UTC with milliseconds ("2024-05-01T12:30:00.000Z"), never read.
template <>
struct Codec<std::chrono::system_clock::time_point> {
    static constexpr bool readable = false;
    static Value write(std::chrono::system_clock::time_point time) { return detail::isoDateTime(time); }
};

// A record is a JSON object with its fields in declaration order. Reading fills the fields
// whose keys are present and passes over keys the record does not declare (an exact read refuses
// them, and a required field's missing key).
template <Record T>
struct Codec<T> {
    static constexpr bool readable = true;

    static Value write(const T& record) {
        Value object = Value::object();
        std::apply([&](const auto&... fields) { (writeField(object, record, fields), ...); }, T::fields());
        return object;
    }

    [[nodiscard]] static bool read(const Value& json, T& record, const FieldPath& path) {
        if (!json.is_object()) {
            return detail::wrongType(path, "object", json);
        }
        if (path.exact()) {
            refuseUnknownKeys(json, path);
        }
        std::apply([&](const auto&... fields) { (readField(json, record, fields, path), ...); }, T::fields());
        return true;
    }

private:
    static void refuseUnknownKeys(const Value& object, const FieldPath& path) {
        for (const auto& member : object.items()) {
            const std::string& key = member.key();
            const bool declared =
                std::apply([&](const auto&... fields) { return ((fields.name == key) || ...); }, T::fields());
            if (!declared) {
                const std::vector<std::string_view> known = std::apply(
                    [](const auto&... fields) { return std::vector<std::string_view>{fields.name...}; }, T::fields());
                detail::throwUnknownKey(FieldPath(path, key), known);
            }
        }
    }

    // Owner is T or a base of T (a field declared with &T::inheritedMember).
    template <class Owner, class Member>
    static void writeField(Value& object, const T& record, const Field<Owner, Member>& field) {
        static_assert(std::is_base_of_v<Owner, T>, "a field of another record");
        const Member& value = record.*field.member;
        if constexpr (detail::kIsOptional<Member>) {
            if (field.omittedWhenEmpty && !value) {
                return;
            }
        }
        object[std::string(field.name)] = Codec<Member>::write(value);
    }

    template <class Owner, class Member>
    static void readField(const Value& object, T& record, const Field<Owner, Member>& field, const FieldPath& path) {
        static_assert(std::is_base_of_v<Owner, T>, "a field of another record");
        if constexpr (Codec<Member>::readable) {
            const auto found = object.find(field.name);
            if (found != object.end()) {
                detail::readValue(*found, record.*field.member, FieldPath(path, field.name));
            }
            if (field.required && path.exact() && (found == object.end() || found->is_null())) {
                detail::throwMissing(FieldPath(path, field.name));
            }
        }
    }
};

}  // namespace engine::json
