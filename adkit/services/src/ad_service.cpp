/*
 * Holds the ad service's base address for an engine and prepares addresses for printing. The
 * address is settled by taking the first non-empty of several sources. Printing goes through a
 * masking function that works on the text alone and leaves the stored address untouched.
 */
#include "adkit/services/ad_service.hpp"

#include <algorithm>
#include <cstdlib>

namespace VorsaSdkScript {

std::string displayedAddress(std::string_view url) {
    // A "://" after the first '/', '?', '#' or '@' belongs to the path or query, not to a scheme.
    const std::size_t scheme = url.find("://");
    const bool hasScheme = scheme != std::string_view::npos && scheme < url.find_first_of("/?#@");
    const std::size_t authority = hasScheme ? scheme + 3 : 0;
    const std::size_t authorityEnd = std::min(url.find_first_of("/?#", authority), url.size());
    // The last '@' ends the user information, so a password containing '@' is masked in full.
    const std::size_t at = url.substr(authority, authorityEnd - authority).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    const std::string_view userinfo = url.substr(authority, at);
    const std::size_t colon = userinfo.find(':');
    const std::string masked =
        colon == std::string_view::npos ? "***" : std::string(userinfo.substr(0, colon)) + ":***";
    return std::string(url.substr(0, authority)) + masked + std::string(url.substr(authority + at));
}

void AdServiceAddress::setBaseUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    baseUrl_ = std::move(url);
}

void AdServiceAddress::configure(std::string_view commandLine, std::string_view settingsFile) {
    const char* env = std::getenv(kAdServiceBaseUrlVariable);
    for (std::string_view candidate :
         {commandLine, std::string_view(env ? env : ""), settingsFile, kDefaultAdServiceBaseUrl}) {
        // An unset and an empty source count alike, so the next one is tried.
        if (candidate.empty()) continue;
        setBaseUrl(std::string(candidate));
        return;
    }
}

}  // namespace VorsaSdkScript
