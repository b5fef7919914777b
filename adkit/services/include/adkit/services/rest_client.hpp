#pragma once
// Frame-driven HTTP for the kit: each operation returns a routine, not yet started, that the
// calling component hands to the engine. The routine uses the HTTP client and log of the engine
// that runs it: it sends the request, yields while it is in flight and hands a Response to the
// callback. It stops with its owner's object; a request still
// in flight is then aborted and the callback never runs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/routine.hpp"

namespace engine::http {
class FrameClient;
struct Request;
}  // namespace engine::http

// The longest reply the kit takes from its ad service (its records are a few hundred bytes): a
// longer one is a transport failure, so no reply read in a frame takes long to parse.
inline constexpr std::size_t kMaxServiceReplyBytes = 64 * 1024;

// Gives `request` the client's settings with a reply body of at most `maxBodyBytes`.
void limitReply(engine::http::Request& request, const engine::http::FrameClient& client, std::size_t maxBodyBytes);

class Response {
public:
    int64_t StatusCode = 0;
    std::optional<std::string> Error;  // the HTTP client's error text, when it reports one
    std::optional<std::string> Data;   // the reply body as UTF-8; absent in a transport-failure report
};

class RestClient {
public:
    using Callback = std::function<void(const Response&)>;

    // POST with content type "application/json". A reply of any status calls back once; a
    // transport failure calls back twice, first without Data, then with the (empty) body.
    static engine::Routine HttpPost(std::string url, std::string body, Callback callback);
    // GET; like the POST, and each completed request writes "Data: <body>" to the engine log.
    static engine::Routine HttpGet(std::string url, Callback callback);
};
