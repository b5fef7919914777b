/*
 * Loads the JSON configuration and gives typed, checked access to its objects. The expect
 * functions test one value against a type or range and throw ConfigError with the value's path.
 * ConfigReader builds on them: it is made for one object and its allowed keys, and its getters
 * return a fallback for a missing key but throw for a present value of the wrong kind. Nested
 * objects are read by a further reader given the path from pathOf(), so the path grows with the
 * depth.
 */
#include "devserver/config_reader.hpp"

#include "json_int.hpp"

#include "engine/json/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <utility>

namespace devserver {

namespace {

std::string typeError(const std::string& path, std::string_view expected, const ordered_json& value) {
    return fmt::format("config: {} must be {}, not {}", path, expected, value.type_name());
}

}  // namespace

ordered_json loadConfigFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file) {
        throw ConfigError(fmt::format("config: cannot open {}", path.string()));
    }
    try {
        // Reads the file to its end as raw characters. A parse error is rethrown as ConfigError to
        // add the file's path, which the parser isn't given.
        return engine::json::parse(std::string(std::istreambuf_iterator<char>(file), {}));
    } catch (const engine::json::ParseError& error) {
        throw ConfigError(fmt::format("config: {} is not valid JSON: {}", path.string(), error.what()));
    }
}

bool expectBoolean(const ordered_json& value, const std::string& path) {
    if (!value.is_boolean()) {
        throw ConfigError(typeError(path, "true or false", value));
    }
    return value.get<bool>();
}

int expectInteger(const ordered_json& value, const std::string& path) {
    // The type is tested apart from the range so that each gets its own message: 1.5 is not an
    // integer, while 3000000000 is one but doesn't fit 32 bits.
    if (!value.is_number_integer()) {
        throw ConfigError(typeError(path, "an integer", value));
    }
    const std::optional<int> number = asInt32(value);
    if (!number) {
        throw ConfigError(fmt::format("config: {} does not fit a 32-bit integer", path));
    }
    return *number;
}

int expectStatus(const ordered_json& value, const std::string& path) {
    const int status = expectInteger(value, path);
    if (status < 100 || status > 599) {
        throw ConfigError(fmt::format("config: {} must be an HTTP status from 100 to 599, not {}", path, status));
    }
    return status;
}

std::string expectText(const ordered_json& value, const std::string& path) {
    if (!value.is_string()) {
        throw ConfigError(typeError(path, "a string", value));
    }
    return value.get<std::string>();
}

std::vector<std::string> expectTextList(const ordered_json& value, const std::string& path) {
    if (!value.is_array()) {
        throw ConfigError(typeError(path, "an array of strings", value));
    }
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The index makes the error point at the element: a number in second place of "cat" is
        // reported at "...cat[1]".
        texts.push_back(expectText(value[i], fmt::format("{}[{}]", path, i)));
    }
    return texts;
}

void expectObject(const ordered_json& value, const std::string& path) {
    if (!value.is_object()) {
        throw ConfigError(typeError(path, "an object", value));
    }
}

ConfigReader::ConfigReader(const ordered_json& value, std::string where,
                           std::initializer_list<std::string_view> allowedKeys)
    : value_(value), where_(std::move(where)) {
    // Comes first so that the key check below and every later find() work on an object.
    expectObject(value_, where_);
    for (const auto& [key, member] : value_.items()) {
        // Without this check a misspelled key would go unnoticed and its setting would silently
        // keep the default.
        if (std::find(allowedKeys.begin(), allowedKeys.end(), key) == allowedKeys.end()) {
            throw ConfigError(
                fmt::format("config: unknown key {} (known: {})", pathOf(key), fmt::join(allowedKeys, ", ")));
        }
    }
}

std::string ConfigReader::pathOf(std::string_view key) const { return fmt::format("{}.{}", where_, key); }

// Null means that the key is missing. A key given as null returns a pointer to a JSON null, so the
// typed getters refuse it instead of using their fallback. The pointer refers into the object
// being read and must not outlive it.
const ordered_json* ConfigReader::find(std::string_view key) const {
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
}

bool ConfigReader::boolean(std::string_view key, bool fallback) const {
    const ordered_json* value = find(key);
    return value ? expectBoolean(*value, pathOf(key)) : fallback;
}

int ConfigReader::integer(std::string_view key, int fallback) const {
    const ordered_json* value = find(key);
    return value ? expectInteger(*value, pathOf(key)) : fallback;
}

// As in the other simple getters, only a configured value is checked; the fallback is returned as
// it is, so callers have to pass a valid one.
int ConfigReader::status(std::string_view key, int fallback) const {
    const ordered_json* value = find(key);
    return value ? expectStatus(*value, pathOf(key)) : fallback;
}

std::string ConfigReader::text(std::string_view key, std::string fallback) const {
    const ordered_json* value = find(key);
    return value ? expectText(*value, pathOf(key)) : std::move(fallback);
}

std::vector<std::string> ConfigReader::textList(std::string_view key) const {
    const ordered_json* value = find(key);
    return value ? expectTextList(*value, pathOf(key)) : std::vector<std::string>{};
}

// Here the fallback goes through the same checks as a configured value, since both come out of
// text().
std::string ConfigReader::printableText(std::string_view key, std::string fallback, std::size_t maxLength) const {
    std::string label = text(key, std::move(fallback));
    // The range from space to tilde leaves out control characters and every byte of a multi-byte
    // UTF-8 character, so size() below counts characters as well as bytes.
    const bool printable = std::all_of(label.begin(), label.end(), [](char c) { return c >= ' ' && c <= '~'; });
    if (!printable || label.size() > maxLength) {
        throw ConfigError(
            fmt::format("config: {} must be at most {} printable ASCII characters", pathOf(key), maxLength));
    }
    return label;
}

double ConfigReader::nonNegativeNumber(std::string_view key, double fallback) const {
    const ordered_json* value = find(key);
    if (!value) {
        return fallback;
    }
    // The order matters: get<double>() on a value that isn't a number would throw the JSON
    // library's own error, without the path.
    if (!value->is_number() || !std::isfinite(value->get<double>()) || value->get<double>() < 0) {
        throw ConfigError(fmt::format("config: {} must be a number of at least 0", pathOf(key)));
    }
    return value->get<double>();
}

std::array<std::uint8_t, 3> ConfigReader::colour(std::string_view key, std::array<std::uint8_t, 3> fallback) const {
    const ordered_json* value = find(key);
    if (!value) {
        return fallback;
    }
    static const std::regex hexColour("#[0-9A-Fa-f]{6}");
    const std::string text = expectText(*value, pathOf(key));
    // After this match the text is known to be "#" and six hex digits, so the loop below needs no
    // length check and can ignore the result of from_chars.
    if (!std::regex_match(text, hexColour)) {
        throw ConfigError(fmt::format("config: {} must be a colour \"#RRGGBB\", not \"{}\"", pathOf(key), text));
    }
    std::array<std::uint8_t, 3> colour{};
    for (std::size_t i = 0; i < colour.size(); ++i) {
        // Skips the "#" and takes two digits per channel, at offsets 1, 3 and 5: "#1A2B3C" gives
        // 26, 43 and 60.
        const char* first = text.data() + 1 + 2 * i;
        std::from_chars(first, first + 2, colour[i], 16);
    }
    return colour;
}

const ordered_json& ConfigReader::object(std::string_view key) const {
    // Static because the function returns a reference: a local object would be gone when the
    // caller starts to iterate. Callers can loop over the result without asking whether the key
    // was there.
    static const ordered_json empty = ordered_json::object();
    const ordered_json* value = find(key);
    if (!value) {
        return empty;
    }
    expectObject(*value, pathOf(key));
    return *value;
}

const ordered_json& ConfigReader::array(std::string_view key) const {
    static const ordered_json empty = ordered_json::array();
    const ordered_json* value = find(key);
    if (!value) {
        return empty;
    }
    // Only the array itself is checked. The elements are left to the caller, who knows their type
    // and can add the index to the path.
    if (!value->is_array()) {
        throw ConfigError(typeError(pathOf(key), "an array", *value));
    }
    return *value;
}

}  // namespace devserver
