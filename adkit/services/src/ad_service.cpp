#include "adkit/services/ad_service.hpp"

#include <cstdlib>

namespace VorsaSdkScript {

void AdServiceAddress::setBaseUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    baseUrl_ = std::move(url);
}

void AdServiceAddress::configure(std::string_view commandLine, std::string_view settingsFile) {
    const char* env = std::getenv(kAdServiceBaseUrlVariable);
    for (std::string_view candidate :
         {commandLine, std::string_view(env ? env : ""), settingsFile, kDefaultAdServiceBaseUrl}) {
        if (candidate.empty()) continue;
        setBaseUrl(std::string(candidate));
        return;
    }
}

}  // namespace VorsaSdkScript
