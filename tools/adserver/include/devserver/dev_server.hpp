#pragma once

#include "devserver/request_log.hpp"
#include "devserver/route_module.hpp"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace devserver {

// What one client may cost the server. The defaults suit a development server on loopback;
// tests shorten the time-outs.
struct ServerLimits {
    // A longer body gets 413; a POST, PUT or PATCH that states no Content-Length and is not
    // chunked gets 411 (httplib would read it until the client closes).
    std::size_t maxBodyBytes = kMaxBodyBytes;
    // Longest wait for each read from and each write to a client's socket.
    std::chrono::milliseconds readTimeout{3000};
    std::chrono::milliseconds writeTimeout{3000};
    // Longest a connection may wait for its first or next request, in whole seconds (httplib's
    // unit); 0 gives it about 10 ms.
    std::chrono::seconds idleTimeout{2};
    // Requests served at once; a client that holds a worker holds it at most one time-out at a
    // time (httplib sets no deadline for a whole request).
    std::size_t workerThreads = 16;
    RequestLogLimits log;
};

// The local HTTP server that the route modules share. It listens on 127.0.0.1 only, serves
// on its own threads and records every request it gets, matched or not, in a bounded log.
// Unmatched requests get a 404, requests it refuses (411, 413, unreadable) an error body too.
// httplib reads each request; the server's Router picks the route that answers it.
class DevServer {
public:
    static constexpr const char* kHost = kLoopbackHost;

    explicit DevServer(ServerLimits limits = {});
    ~DevServer();  // stops the server
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Adds the module's routes; only before start(). Returns the module, owned by the server.
    RouteModule& mount(std::unique_ptr<RouteModule> module);
    // Called for every recorded request, on a worker thread; only before start().
    void setRequestObserver(RequestLog::Observer observer);

    // Listens on 127.0.0.1:port (0 picks a free port) and returns once the server accepts
    // connections. Throws std::runtime_error when the port can't be bound and
    // std::logic_error when called a second time.
    void start(int port = 0);
    // Stops serving and joins the server thread; safe to call more than once.
    void stop();

    int port() const { return address_.port(); }
    std::string baseUrl() const { return address_.baseUrl(); }  // "http://127.0.0.1:PORT"

    // Answers one request in-process, as the server answers one that came over a socket once its
    // body is read: the same routes, log and error replies, without a socket (before start() too).
    // request.path and request.params are what httplib makes of the target; request.matches is
    // set here.
    void dispatch(httplib::Request& request, httplib::Response& response) { router_.dispatch(request, response); }

    std::vector<RecordedRequest> requests() const { return log_.all(); }
    std::size_t count(std::string_view path) const { return log_.count(path); }
    void clearRequests() { log_.clear(); }

private:
    void requireNotStarted(const char* operation) const;
    void applyLimits();
    void routeToRouter();
    httplib::Server::HandlerWithContentReader readingBody();

    const ServerLimits limits_;
    httplib::Server server_;
    RequestLog log_;
    Router router_{log_};
    ServerAddress address_;  // before the modules, which keep a reference to it
    std::vector<std::unique_ptr<RouteModule>> modules_;
    std::thread thread_;
    std::atomic<bool> servingDone_{false};
    bool started_ = false;
};

}  // namespace devserver
