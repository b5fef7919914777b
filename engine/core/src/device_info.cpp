/*
 * Collects facts about the machine from uname, small system files and the locale variables.
 * Sources that can't be read yield empty text rather than an error, and callers fall back or leave
 * the fact empty. readDeviceFacts runs the system texts through cleanFact, and userAgentPlatform
 * formats facts gathered that way.
 */
#include "engine/core/device_info.hpp"

#include <sys/utsname.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "engine/core/text.hpp"

namespace engine {

namespace {

// A file that can't be opened leaves the line empty, so callers test for empty text.
std::string firstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Printable, trimmed and cut, as a device fact goes out.
std::string cleanFact(std::string_view text) {
    std::string clean = withoutControlCharacters(text);
    const auto first = clean.find_first_not_of(' ');
    // Nothing but spaces: leaving here keeps npos out of substr, which would throw.
    if (first == std::string::npos) return {};
    clean = clean.substr(first, clean.find_last_not_of(' ') - first + 1);
    return firstCharacters(clean, kMaxDeviceFactLength);
}

// The value of `key` in os-release (quotes taken off), or empty.
std::string osReleaseValue(const std::filesystem::path& root, std::string_view key) {
    std::ifstream in(root / "etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // The key has to be followed directly by '=', so VERSION doesn't pick up the VERSION_ID
        // line. The length test comes first because line[key.size()] is read last.
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=') continue;
        std::string v = line.substr(key.size() + 1);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Each byte is mixed in before the multiplication, which wraps modulo 2^64. Going through unsigned
// char keeps bytes above 127 from being sign-extended into the upper bits.
uint64_t fnv1a(const std::string& text, uint64_t seed) {
    uint64_t h = seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::string operatingSystemDescription() {
    utsname u{};
    std::string kernel = ::uname(&u) == 0 ? fmt::format("{} {}", u.sysname, u.release) : "Linux";
    std::string pretty = osReleaseValue("/", "PRETTY_NAME");
    return pretty.empty() ? kernel : fmt::format("{} ({})", kernel, pretty);
}

std::string deviceUniqueIdentifier(const std::string& applicationId) {
    std::string machine = firstLine("/etc/machine-id");
    if (machine.empty()) machine = firstLine("/var/lib/dbus/machine-id");
    if (machine.empty()) {
        utsname u{};
        if (::uname(&u) == 0) machine = u.nodename;
    }
    // Both halves hash this same text from different seeds, 16 zero-padded digits each. Changing
    // the separator, the order or a seed gives devices new identifiers.
    const std::string key = machine + "/" + applicationId;
    return fmt::format("{:016x}{:016x}", fnv1a(key, 14695981039346656037ull),
                       fnv1a(key, 1469598103934665603ull ^ 0x9e3779b97f4a7c15ull));
}

DeviceFacts readDeviceFacts(const std::filesystem::path& root) {
    DeviceFacts facts;
    utsname u{};
    const bool haveKernel = ::uname(&u) == 0;
    facts.osName = cleanFact(haveKernel ? u.sysname : "Linux");
    facts.architecture = haveKernel ? cleanFact(u.machine) : std::string{};
    facts.osVersion = cleanFact(osReleaseValue(root, "VERSION_ID"));
    if (facts.osVersion.empty() && haveKernel) facts.osVersion = cleanFact(u.release);
    const std::filesystem::path dmi = root / "sys/devices/virtual/dmi/id";
    facts.make = cleanFact(firstLine(dmi / "sys_vendor"));
    facts.model = cleanFact(firstLine(dmi / "product_name"));
    facts.language = localeLanguage(messagesLocale());
    return facts;
}

std::string userAgentPlatform(const DeviceFacts& facts) {
    std::string system = facts.osName.empty() ? "Linux" : facts.osName;
    if (!facts.architecture.empty()) system += " " + facts.architecture;
    return fmt::format("(X11; {})", system);
}

std::string localeLanguage(std::string_view locale) {
    // Two letters that aren't followed by a third: "de_DE.UTF-8" gives "de", while "C.UTF-8" and
    // "POSIX" fall back to "en".
    const bool code = locale.size() >= 2 && isAsciiLetter(locale[0]) && isAsciiLetter(locale[1]) &&
                      (locale.size() == 2 || !isAsciiLetter(locale[2]));
    if (!code) return "en";
    std::string language(locale.substr(0, 2));
    for (char& c : language)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return language;
}

std::string messagesLocale() {
    // The first variable that is set and not empty wins, so LC_ALL overrides the others.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

}  // namespace engine
