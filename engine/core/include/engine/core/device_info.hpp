#pragma once
// Facts about the device the game runs on.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// The operating system's description, e.g. "Linux 6.1.0-18-amd64 (Debian GNU/Linux 12 (bookworm))".
std::string operatingSystemDescription();
// A stable identifier of this device for this application: 32 hex digits derived from the
// machine id and `applicationId`, so the raw machine id is never handed out.
std::string deviceUniqueIdentifier(const std::string& applicationId);

// What the platform reports of the device, as ad networks read it. A field the platform does not
// report is empty; every field is printable text of at most `kMaxDeviceFactLength` bytes.
struct DeviceFacts {
    std::string osName;        // "Linux"
    std::string osVersion;     // the distribution's VERSION_ID, else the kernel release, e.g. "12"
    std::string architecture;  // the kernel's machine name, e.g. "x86_64"
    std::string make, model;   // the firmware's vendor and product names
    std::string language;      // ISO 639-1 code of the messages' locale, e.g. "de"
};
inline constexpr std::size_t kMaxDeviceFactLength = 100;

// Reads the facts: os-release and the firmware's names from files under `root` (tests give a
// folder of their own), the kernel's from uname, the language from the environment's locale.
// Files that are missing or unreadable leave their fields empty. Reads a few small files.
[[nodiscard]] DeviceFacts readDeviceFacts(const std::filesystem::path& root = "/");
// The platform part of a user agent, as desktop browsers write it: "(X11; Linux x86_64)".
[[nodiscard]] std::string userAgentPlatform(const DeviceFacts& facts);
// The language of a locale name in ISO 639-1: "de_DE.UTF-8" gives "de"; "C", "POSIX", an empty
// name or one that starts with no two-letter code gives "en".
[[nodiscard]] std::string localeLanguage(std::string_view locale);
// The locale the program's messages follow: $LC_ALL, else $LC_MESSAGES, else $LANG (the first set
// and not empty); empty when none is.
[[nodiscard]] std::string messagesLocale();

}  // namespace engine
