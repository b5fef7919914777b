#include "tools/devserver/config_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>

namespace devserver {

ordered_json loadConfigFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file) {
        throw ConfigError(fmt::format("config: cannot open {}", path.string()));
    }
    try {
        return engine::json::parse(std::string(std::istreambuf_iterator<char>(file), {}));
    } catch (const engine::json::ParseError& error) {
        throw ConfigError(fmt::format("config: {} is not valid JSON: {}", path.string(), error.what()));
    }
}

ConfigError configError(const engine::json::ReadError& error) {
    return ConfigError(fmt::format("config: {} {}", error.path(), error.problem()));
}

namespace detail {

bool readStatus(const ordered_json& json, HttpStatus& out, const engine::json::FieldPath& path) {
    if (!engine::json::Codec<int>::read(json, out.code, path)) {
        return false;
    }
    if (out.code < 100 || out.code > 599) {
        return engine::json::detail::invalid(path,
                                             fmt::format("must be an HTTP status from 100 to 599, not {}", out.code));
    }
    return true;
}

bool readNonNegative(const ordered_json& json, NonNegativeNumber& out, const engine::json::FieldPath& path) {
    if (!json.is_number() || !std::isfinite(json.get<double>()) || json.get<double>() < 0) {
        return engine::json::detail::invalid(path, "must be a number of at least 0");
    }
    out.value = json.get<double>();
    return true;
}

bool readColour(const ordered_json& json, Colour& out, const engine::json::FieldPath& path) {
    std::string text;
    if (!engine::json::Codec<std::string>::read(json, text, path)) {
        return false;
    }
    static const std::regex hexColour("#[0-9A-Fa-f]{6}");
    if (!std::regex_match(text, hexColour)) {
        return engine::json::detail::invalid(path, fmt::format("must be a colour \"#RRGGBB\", not \"{}\"", text));
    }
    for (std::size_t i = 0; i < out.rgb.size(); ++i) {
        const char* first = text.data() + 1 + 2 * i;
        std::from_chars(first, first + 2, out.rgb[i], 16);
    }
    return true;
}

bool readPrintable(const ordered_json& json, std::string& out, std::size_t maxLength,
                   const engine::json::FieldPath& path) {
    if (!engine::json::Codec<std::string>::read(json, out, path)) {
        return false;
    }
    const bool printable = std::all_of(out.begin(), out.end(), [](char c) { return c >= ' ' && c <= '~'; });
    if (!printable || out.size() > maxLength) {
        return engine::json::detail::invalid(path,
                                             fmt::format("must be at most {} printable ASCII characters", maxLength));
    }
    return true;
}

}  // namespace detail

}  // namespace devserver
