#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine::http::test {

// A cpp-httplib HTTPS server on 127.0.0.1 at a free port, in its own thread, with a self-signed
// certificate made when it starts (for `subjectAltName`, by default the address it serves on).
// Routes:
//   GET /hello      200 "hello"
//   GET /redirect   302 to its own /hello
//   GET /elsewhere  302 to `elsewhere`, an address given at construction
class TlsTestServer {
public:
    explicit TlsTestServer(std::string elsewhere = {}, std::string subjectAltName = "IP:127.0.0.1");
    ~TlsTestServer();

    std::string url(std::string_view path) const;

    // A PEM file holding the certificate: trusting it trusts this server. Removed with the server.
    const std::string& certificateFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::http::test
