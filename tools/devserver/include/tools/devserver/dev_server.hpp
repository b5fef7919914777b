#pragma once

#include "tools/devserver/request_log.hpp"
#include "tools/devserver/route_module.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

class HttpTransport;

// What one client may cost the server. The defaults suit a development server on loopback;
// tests shorten the time-outs.
struct ServerLimits {
    // A longer body gets 413, counted as it arrives when chunked; a POST, PUT or PATCH that states
    // no Content-Length and is not chunked gets 411.
    std::size_t maxBodyBytes = kMaxBodyBytes;
    // A request with more header fields, or a longer header (request line included), gets 431.
    std::size_t maxHeaderFields = 100;
    std::size_t maxHeaderBytes = 16384;
    // A reply body longer than this is replaced by a 500 with an error body; room for the largest
    // creative the kit shows (2 MiB) twice over.
    std::size_t maxReplyBytes = std::size_t{4} << 20;
    // Longest wait for each read from a client's socket once its request has begun.
    std::chrono::milliseconds readTimeout{3000};
    // Longest a whole request may take to arrive, from its first byte to its body's last.
    std::chrono::milliseconds requestTimeout{5000};
    // Longest a whole reply may take to be written.
    std::chrono::milliseconds writeTimeout{3000};
    // Longest a connection may wait for its first or next request.
    std::chrono::milliseconds idleTimeout{2000};
    // Requests served at once, and requests read whole that may wait for a worker; one more gets
    // 503 with Retry-After at once.
    std::size_t workerThreads = 16;
    std::size_t maxQueuedRequests = 64;
    // Open connections. Reaching the limit closes, to make room for the next, the connection that
    // has waited longest for its next request; with none waiting, new connections wait in the
    // listen backlog until one leaves.
    std::size_t maxConnections = 512;
    RequestLogLimits log;
};

// The local HTTP server that the route modules share. It listens on 127.0.0.1 only, reads every
// connection on one network thread, answers on a pool of workers and records every request it
// gets, matched or not, in a bounded log. Unmatched requests get a 404, requests it refuses (411,
// 413, 431, 503, unreadable) an error body too. The server's Router picks the route that answers.
class DevServer {
public:
    static constexpr const char* kHost = kLoopbackHost;

    explicit DevServer(ServerLimits limits = {});
    ~DevServer();  // stops the server
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Adds the module's routes; only before start(). Returns the module, owned by the server.
    RouteModule& mount(std::unique_ptr<RouteModule> module);
    // Called for every recorded request, on a worker or the network thread; only before start().
    void setRequestObserver(RequestLog::Observer observer);

    // Listens on 127.0.0.1:port (0 picks a free port) and returns once the server accepts
    // connections. Throws std::runtime_error when the port can't be bound and
    // std::logic_error when called a second time.
    void start(int port = 0);
    // Stops serving, closes every connection and joins the server's threads; safe to call more
    // than once. A handler still running is waited for.
    void stop();

    int port() const { return address_.port(); }
    std::string baseUrl() const { return address_.baseUrl(); }  // "http://127.0.0.1:PORT"

    // Answers one request in-process, as the server answers one that came over a socket once its
    // body is read: the same routes, log and error replies, without a socket (before start() too).
    // Set the request's target with setTarget(); request.matches is set here.
    void dispatch(Request& request, Response& response) { router_.dispatch(request, response); }

    std::vector<RecordedRequest> requests() const { return log_.all(); }
    std::size_t count(std::string_view path) const { return log_.count(path); }
    void clearRequests() { log_.clear(); }

private:
    void requireNotStarted(const char* operation) const;

    const ServerLimits limits_;
    RequestLog log_;
    Router router_{log_};
    ServerAddress address_;  // before the modules, which keep a reference to it
    std::vector<std::unique_ptr<RouteModule>> modules_;
    std::unique_ptr<HttpTransport> transport_;  // last, so it stops before the modules go
    bool started_ = false;
};

}  // namespace devserver
