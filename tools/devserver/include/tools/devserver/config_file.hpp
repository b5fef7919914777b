#pragma once

// The dev server's configuration file, read as records of engine::json in its exact reading: a
// key a record does not declare, a required key that is missing or a value of the wrong type is
// refused, naming the key's path (for example "adService.games.demo.verification.status"), so a
// typo is found at start-up. The value types below carry the checks the records share.

#include "engine/json/json.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace devserver {

using ordered_json = nlohmann::ordered_json;

// A configuration that can't be used; the message names the file or the key path at fault.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a configuration file as JSON. Throws ConfigError when it can't be read or isn't JSON.
ordered_json loadConfigFile(const std::filesystem::path& path);

// "config: " and the key path followed by what is wrong with its value.
[[nodiscard]] ConfigError configError(const engine::json::ReadError& error);

// The record T read exactly from value, the configuration's part named where (for example
// "adService"). Throws ConfigError naming the key at fault.
template <engine::json::Record T>
T readConfig(const ordered_json& value, std::string_view where) {
    const engine::json::FieldPath root(engine::json::Reading::Exact);
    try {
        return engine::json::fromJson<T>(value, engine::json::FieldPath(root, where));
    } catch (const engine::json::ReadError& error) {
        throw configError(error);
    }
}

// A part of a reply that a key may give, or leave out of the reply with null.
template <class T>
struct Omittable {
    bool omitted = false;
    std::optional<T> value;
};

// An HTTP status code from 100 to 599.
struct HttpStatus {
    int code = 200;
};

// A finite number of at least 0, such as a price.
struct NonNegativeNumber {
    double value = 0;
};

// A colour "#RRGGBB" as red, green, blue.
struct Colour {
    std::array<std::uint8_t, 3> rgb{};
};

// At most MaxLength printable ASCII characters (what the block font draws).
template <std::size_t MaxLength>
struct PrintableText {
    std::string text;
};

namespace detail {
[[nodiscard]] bool readStatus(const ordered_json& json, HttpStatus& out, const engine::json::FieldPath& path);
[[nodiscard]] bool readNonNegative(const ordered_json& json, NonNegativeNumber& out,
                                   const engine::json::FieldPath& path);
[[nodiscard]] bool readColour(const ordered_json& json, Colour& out, const engine::json::FieldPath& path);
[[nodiscard]] bool readPrintable(const ordered_json& json, std::string& out, std::size_t maxLength,
                                 const engine::json::FieldPath& path);
}  // namespace detail

}  // namespace devserver

namespace engine::json {

// Null is read, as the part left out; readValue passes null over, so the record reads the key.
template <class T>
struct Codec<devserver::Omittable<T>> {
    static constexpr bool readable = true;
    static constexpr bool readsNull = true;
    [[nodiscard]] static bool read(const Value& json, devserver::Omittable<T>& out, const FieldPath& path) {
        out.omitted = json.is_null();
        if (out.omitted) {
            return true;
        }
        out.value.emplace();
        return Codec<T>::read(json, *out.value, path);
    }
};

template <>
struct Codec<devserver::HttpStatus> {
    static constexpr bool readable = true;
    [[nodiscard]] static bool read(const Value& json, devserver::HttpStatus& out, const FieldPath& path) {
        return devserver::detail::readStatus(json, out, path);
    }
};

template <>
struct Codec<devserver::NonNegativeNumber> {
    static constexpr bool readable = true;
    [[nodiscard]] static bool read(const Value& json, devserver::NonNegativeNumber& out, const FieldPath& path) {
        return devserver::detail::readNonNegative(json, out, path);
    }
};

template <>
struct Codec<devserver::Colour> {
    static constexpr bool readable = true;
    [[nodiscard]] static bool read(const Value& json, devserver::Colour& out, const FieldPath& path) {
        return devserver::detail::readColour(json, out, path);
    }
};

template <std::size_t MaxLength>
struct Codec<devserver::PrintableText<MaxLength>> {
    static constexpr bool readable = true;
    [[nodiscard]] static bool read(const Value& json, devserver::PrintableText<MaxLength>& out, const FieldPath& path) {
        return devserver::detail::readPrintable(json, out.text, MaxLength, path);
    }
};

}  // namespace engine::json
