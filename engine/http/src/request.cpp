/*
 * Builds JSON POST requests and turns failed results into exceptions for callers that prefer them.
 */
#include "engine/http/request.hpp"

namespace engine::http {

RequestError::RequestError(const Result& result)
    : std::runtime_error(result.error), outcome_(result.outcome), status_(result.status) {}

Request jsonPost(std::string url, std::string body) {
    Request request;
    request.method = Method::Post;
    request.url = std::move(url);
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = std::move(body);
    return request;
}

// A good result passes through, so the call can wrap a request; the exception keeps outcome and
// status.
Result throwIfFailed(Result result) {
    if (!result.ok()) {
        throw RequestError(result);
    }
    return result;
}

}  // namespace engine::http
