#pragma once

#include "engine/http/settings.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine::http {

enum class Method { Get, Post };

struct Header {
    std::string name;   // no ':' and no control characters
    std::string value;  // no line breaks or other control characters
};

// One HTTP request. The body is sent byte for byte (text goes out as the UTF-8 it holds) and
// only with POST. Besides Host, Content-Length and "Accept: */*" no header is added: without a
// Content-Type header none is sent.
struct Request {
    Method method = Method::Get;
    // Sent as written, except that controls, spaces, DEL and non-ASCII bytes after the host go
    // out as %XX (curl or the request line could not carry them); '%' and escapes stay as they are.
    std::string url{};
    std::vector<Header> headers{};
    std::string body{};
    std::optional<Settings> settings{};  // empty: its client's defaults (Settings{} for send())
};

// How an exchange ended.
enum class Outcome {
    Reply,             // an HTTP reply arrived, with any status; status and body are the server's
    TransportFailure,  // no whole reply: bad address, refused scheme, DNS, connect, TLS, time-out,
                       // body over the limit, cancelled
};

// The result of a request, as a value: nothing here throws.
struct [[nodiscard]] Result {
    Outcome outcome = Outcome::TransportFailure;
    std::int64_t status = 0;  // HTTP status of the last reply; 0 if no status line arrived
    std::string error;        // transport failure: what went wrong (curl's text); status 400 and above:
                              // the status line, e.g. "HTTP/1.1 404 Not Found"; otherwise empty.
                              // Control characters are removed, so it is safe to log.
    std::string body;         // reply bytes, also for error statuses; empty after a transport failure

    // A reply with a status below 400.
    bool ok() const { return outcome == Outcome::Reply && status < 400; }
};

// A result that was not ok(), for callers that want exceptions; what() is the result's error.
class RequestError : public std::runtime_error {
public:
    explicit RequestError(const Result& result);
    Outcome outcome() const { return outcome_; }
    std::int64_t status() const { return status_; }

private:
    Outcome outcome_;
    std::int64_t status_;
};

// A POST of `body` with the content type "application/json".
[[nodiscard]] Request jsonPost(std::string url, std::string body);

// Returns the result when it is ok(), throws RequestError otherwise.
Result throwIfFailed(Result result);

}  // namespace engine::http
