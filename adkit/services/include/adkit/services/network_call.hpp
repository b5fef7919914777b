#pragma once
// Blocking HTTP for the kit: a POST or GET that stalls the calling (main) thread for the whole
// exchange and keeps the reply body. Every failure, an error status included, is thrown to the
// caller and leaves the stored bodies as they were.

#include <optional>
#include <string>

#include "engine/http/settings.hpp"

namespace VorsaSdkScript {

class NetworkCall {
public:
    std::optional<std::string> POSTResponse;  // body of the last POST that succeeded
    std::optional<std::string> GETResponse;   // body of the last GET that succeeded
    engine::http::Settings settings;          // time-outs and limits of its calls: the safe defaults

    // POST with content type "application/json"; absent data sends an empty body.
    void POSTCall(const std::string& url, const std::optional<std::string>& data);
    void GETCall(const std::string& url);
};

// The kit's log facade: does nothing (the kit writes to the engine log itself).
class vorsaLog {
public:
    static void LogMessage(const std::string&) {}
    static void LogWarning(const std::string&) {}
    static void LogError(const std::string&) {}
};

}  // namespace VorsaSdkScript
