#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine::http::test {

// A bare TCP server on 127.0.0.1 at a free port that answers every request with the same bytes,
// sent as they are (for replies no HTTP library would write), then closes the connection.
class RawReplyServer {
public:
    explicit RawReplyServer(std::string reply);
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    std::string url(std::string_view path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::http::test
