#pragma once
// Facts about the device the game runs on.

#include <string>

namespace engine {

// The operating system's description, e.g. "Linux 6.1.0-18-amd64 (Debian GNU/Linux 12 (bookworm))".
std::string operatingSystemDescription();
// A stable identifier of this device for this application: 32 hex digits derived from the
// machine id and `applicationId`, so the raw machine id is never handed out.
std::string deviceUniqueIdentifier(const std::string& applicationId);

}  // namespace engine
