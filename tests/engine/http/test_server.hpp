#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine::http::test {

// A cpp-httplib server on 127.0.0.1 at a free port, in its own thread, with the routes the HTTP
// tests use:
//   GET  /hello            200 "hello"
//   GET  /empty            200 with an empty body
//   GET  /missing          404 "nothing here"
//   GET  /broken           500 "broken"
//   GET|POST /inspect      200, JSON {"method", "headers": {name: value}, "body"} of the request
//   GET  /redirect         302 to /hello;  /redirect-loop redirects to itself;  /redirect-to-file to file:
//   GET  /big              1000 bytes 'x' with Content-Length;  /big-chunked the same, chunked
//   GET  /slow             holds the request until releaseSlowRequests() (or the server stops)
//   GET  /counted          200 "counted", and counts the request
//   GET  /image.png        patternImage(3, 2) as PNG;  /wide.png patternImage(64, 16) as PNG
//   GET  /pattern-WxH.png  patternImage(W, H) as PNG
//   GET  /target…          patternImage(3, 2) as PNG for any path below /target, and keeps the
//                          request target (path and query) as it arrived
class TestServer {
public:
    TestServer();
    ~TestServer();

    std::string url(std::string_view path) const;

    // Requests that have reached /slow so far.
    int slowRequestsSeen() const;
    void releaseSlowRequests();

    // Requests that have reached /counted so far.
    int countedRequestsSeen() const;

    // The request target of the last request to /target…, byte for byte.
    std::string lastTarget() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A loopback port that nothing listens on.
int unusedPort();

}  // namespace engine::http::test
