/*
 * Describes the running system and derives a device identifier per application from small system
 * files and uname. A source that cannot be read yields empty text, which the two public functions
 * take as the cue to use the next one.
 */
#include "engine/device_info.hpp"

#include <sys/utsname.h>

#include <cstdint>
#include <fstream>

#include <fmt/format.h>

namespace engine {

namespace {

std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string prettyOsName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        // Drops the twelve characters of the key, so PRETTY_NAME="Foo 1" becomes Foo 1 once its
        // quotes are off too.
        std::string v = line.substr(12);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

uint64_t fnv1a(const std::string& text, uint64_t seed) {
    uint64_t h = seed;
    for (unsigned char c : text) {
        // Xor before multiply is the FNV-1a order; swapping them would change every identifier.
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::string operatingSystemDescription() {
    utsname u{};
    std::string kernel = ::uname(&u) == 0 ? fmt::format("{} {}", u.sysname, u.release) : "Linux";
    std::string pretty = prettyOsName();
    return pretty.empty() ? kernel : fmt::format("{} ({})", kernel, pretty);
}

std::string deviceUniqueIdentifier(const std::string& applicationId) {
    std::string machine = firstLine("/etc/machine-id");
    if (machine.empty()) machine = firstLine("/var/lib/dbus/machine-id");
    if (machine.empty()) {
        utsname u{};
        if (::uname(&u) == 0) machine = u.nodename;
    }
    // Hashing the application id along with the machine's keeps identifiers distinct between
    // applications on one machine.
    const std::string key = machine + "/" + applicationId;
    return fmt::format("{:016x}{:016x}", fnv1a(key, 14695981039346656037ull),
                       fnv1a(key, 1469598103934665603ull ^ 0x9e3779b97f4a7c15ull));
}

}  // namespace engine
