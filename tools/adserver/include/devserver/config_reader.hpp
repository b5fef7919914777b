#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

using ordered_json = nlohmann::ordered_json;

// A configuration that can't be used; the message names the file or the key path at fault.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a configuration file as JSON. Throws ConfigError when it can't be read or isn't JSON.
ordered_json loadConfigFile(const std::filesystem::path& path);

// Checked access to one JSON object of a configuration, which must outlive the reader.
// Every error names the key path (for example "adService.games.demo.verification.status"),
// so a typo is found at start-up.
class ConfigReader {
public:
    // Throws ConfigError unless value is an object whose keys are all among allowedKeys.
    ConfigReader(const ordered_json& value, std::string where, std::initializer_list<std::string_view> allowedKeys);

    std::string pathOf(std::string_view key) const;

    // The value under key, or nullptr when the key is absent.
    const ordered_json* find(std::string_view key) const;

    bool boolean(std::string_view key, bool fallback) const;
    int integer(std::string_view key, int fallback) const;
    // An HTTP status code from 100 to 599.
    int status(std::string_view key, int fallback) const;
    std::string text(std::string_view key, std::string fallback) const;
    std::vector<std::string> textList(std::string_view key) const;
    // A string of at most maxLength printable ASCII characters (what the block font draws).
    std::string printableText(std::string_view key, std::string fallback, std::size_t maxLength) const;
    // A finite number of at least 0, such as a price.
    double nonNegativeNumber(std::string_view key, double fallback) const;
    // A colour "#RRGGBB" as red, green, blue.
    std::array<std::uint8_t, 3> colour(std::string_view key, std::array<std::uint8_t, 3> fallback) const;
    // The object or array under key; an empty one when the key is absent.
    const ordered_json& object(std::string_view key) const;
    const ordered_json& array(std::string_view key) const;

private:
    const ordered_json& value_;
    std::string where_;
};

// Type checks for single values; path names the value in the error.
bool expectBoolean(const ordered_json& value, const std::string& path);
int expectInteger(const ordered_json& value, const std::string& path);
int expectStatus(const ordered_json& value, const std::string& path);
std::string expectText(const ordered_json& value, const std::string& path);
std::vector<std::string> expectTextList(const ordered_json& value, const std::string& path);
void expectObject(const ordered_json& value, const std::string& path);

}  // namespace devserver
