/*
 * Sends one blocking request per call with the object's settings and leaves the decoded body in a
 * member for the caller to read.
 */
#include "adkit/services/network_call.hpp"

#include "engine/core/text_encoding.hpp"
#include "engine/http/client.hpp"

namespace VorsaSdkScript {

void NetworkCall::POSTCall(const std::string& url, const std::optional<std::string>& data) {
    engine::http::Request request = engine::http::jsonPost(url, data.value_or(std::string{}));
    request.settings = settings;
    auto result = engine::http::throwIfFailed(engine::http::send(request));
    // Reached only when nothing above threw, so a failed call leaves the previous response in
    // place.
    POSTResponse = engine::decodeText(result.body);
}

void NetworkCall::GETCall(const std::string& url) {
    engine::http::Request request;
    request.url = url;
    request.settings = settings;
    auto result = engine::http::throwIfFailed(engine::http::send(request));
    GETResponse = engine::decodeText(result.body);
}

}  // namespace VorsaSdkScript
