#pragma once
// Where the kit's ad service lives: one base address per engine, shared by the publisher
// verification, the ad-unit lookup and the user-agent lookup, and the paths below it.
// engine.extension<AdServiceAddress>().

#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace VorsaSdkScript {

inline constexpr std::string_view kVerifyClientPath = "/vorsa-dashboard/public/api/v1/verify-client";
inline constexpr std::string_view kAdUnitIdsPath = "/vorsa-dashboard/public/api/v1/get-adunit-ids";
inline constexpr std::string_view kAgentInfoPath = "/vorsa-dashboard/public/api/v1/get-agent-all-info";

// The local development ad service (tools/devserver).
inline constexpr std::string_view kDefaultAdServiceBaseUrl = "http://127.0.0.1:8765";
// Environment variable that overrides the settings file's address.
inline constexpr const char* kAdServiceBaseUrlVariable = "VORSA_ADKIT_BASE_URL";

// An address as it may be shown or logged: credentials in its authority are masked
// ("http://user:***@host/", a user name alone as "***@"); everything else is kept.
std::string displayedAddress(std::string_view url);

class AdServiceAddress {
public:
    // Starts at the default address.
    explicit AdServiceAddress(engine::Engine&) {}

    // The base address without a trailing '/'.
    const std::string& baseUrl() const { return baseUrl_; }
    void setBaseUrl(std::string url);
    // The base address followed by `path`.
    std::string url(std::string_view path) const { return baseUrl_ + std::string(path); }
    // Start-up order: a command-line value, else the environment variable, else the settings
    // file's value, else the default. Empty values are skipped.
    void configure(std::string_view commandLine, std::string_view settingsFile);

private:
    std::string baseUrl_{kDefaultAdServiceBaseUrl};
};

}  // namespace VorsaSdkScript
