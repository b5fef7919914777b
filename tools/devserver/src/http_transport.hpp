#pragma once

#include "tools/devserver/http_message.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace devserver {

class RequestLog;
class Router;
struct ServerLimits;

// Reads bytes as the server reads the first request of a connection, refuses it or routes it as
// the server does, and returns the reply; none when the bytes end inside the request. No socket:
// for the fuzz target of the server's reading.
std::optional<Response> answerBytes(std::string_view bytes, const ServerLimits& limits,
                                    const std::function<void(Request&, Response&)>& route, RequestLog& log);

// The dev server's sockets: one network thread reads every connection under the limits' deadlines
// and caps, a bounded pool of workers runs the router, and the network thread writes the replies.
// Boost.Beast stays behind Impl, in http_transport.cpp.
class HttpTransport {
public:
    // router and log outlive the transport.
    HttpTransport(const ServerLimits& limits, const Router& router, RequestLog& log);
    ~HttpTransport();  // stops
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Binds 127.0.0.1:port (0 picks a free one), starts the threads and returns the bound port.
    // Throws std::runtime_error when the port can't be bound. Only once.
    int listen(int port);
    // Closes the listening socket and every connection, joins the threads; safe more than once.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
