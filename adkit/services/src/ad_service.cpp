#include "adkit/services/ad_service.hpp"

#include <cstdlib>

namespace VorsaSdkScript {

namespace {
std::string& storedBaseUrl() {
    static std::string url(kDefaultAdServiceBaseUrl);
    return url;
}
}  // namespace

const std::string& AdServiceAddress::baseUrl() { return storedBaseUrl(); }

void AdServiceAddress::setBaseUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    storedBaseUrl() = std::move(url);
}

std::string AdServiceAddress::url(std::string_view path) { return baseUrl() + std::string(path); }

void AdServiceAddress::configure(std::string_view commandLine, std::string_view settingsFile) {
    const char* env = std::getenv(kAdServiceBaseUrlVariable);
    for (std::string_view candidate : {commandLine, std::string_view(env ? env : ""), settingsFile, kDefaultAdServiceBaseUrl}) {
        if (candidate.empty()) continue;
        setBaseUrl(std::string(candidate));
        return;
    }
}

}  // namespace VorsaSdkScript
