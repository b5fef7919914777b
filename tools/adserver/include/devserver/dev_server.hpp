#pragma once

#include "devserver/request_log.hpp"
#include "devserver/route_module.hpp"

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace devserver {

// The local HTTP server that the route modules share. It listens on 127.0.0.1 only, serves
// on its own thread and records every request it gets, matched or not. Unmatched requests
// get a 404 with an error body.
class DevServer {
public:
    static constexpr const char* kHost = "127.0.0.1";

    DevServer();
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

    int port() const { return port_; }
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"

    std::vector<RecordedRequest> requests() const { return log_.all(); }
    std::size_t count(std::string_view path) const { return log_.count(path); }
    void clearRequests() { log_.clear(); }

private:
    void requireNotStarted(const char* operation) const;
    void mountFallbacks();

    httplib::Server server_;
    RequestLog log_;
    std::vector<std::unique_ptr<RouteModule>> modules_;
    std::thread thread_;
    std::atomic<bool> servingDone_{false};
    bool started_ = false;
    int port_ = 0;
};

}  // namespace devserver
