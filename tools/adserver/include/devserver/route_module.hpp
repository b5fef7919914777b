#pragma once

#include "devserver/request_log.hpp"

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace devserver {

// The largest request body the server reads (1 MiB); a longer one gets 413.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 20;

// The only host the server listens on.
inline constexpr const char* kLoopbackHost = "127.0.0.1";

// Stands for the server's own base address in configured texts that link back to it.
inline constexpr std::string_view kBaseUrlMacro = "{BASE_URL}";

// The server's own address, for replies that link back to it (the verification's bidding
// endpoint, the bidder's markup). Set once the server listens; read from any thread.
class ServerAddress {
public:
    int port() const { return port_.load(std::memory_order_acquire); }
    void setPort(int port) { port_.store(port, std::memory_order_release); }
    // "http://127.0.0.1:PORT"; port 0 before the server listens.
    std::string baseUrl() const;
    // text with every kBaseUrlMacro replaced by baseUrl().
    std::string expand(std::string_view text) const;

private:
    std::atomic<int> port_{0};
};

// What a route module sees of the server. Every request is recorded in the log before its
// handler runs; a handler that throws BadRequest answers 400, any other exception 500, both
// with an error body, so a handler never takes the server down. A body longer than the
// server's limit answers 413 and one that can't be read 400 before any handler runs.
class Routes {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    Routes(httplib::Server& server, RequestLog& log, const ServerAddress& address,
           std::size_t maxBodyBytes = kMaxBodyBytes)
        : server_(server), log_(log), address_(address), maxBodyBytes_(maxBodyBytes) {}

    // The server's address; it outlives the modules, and its port is set before any handler runs.
    const ServerAddress& address() const { return address_; }

    // pattern is a regular expression matched against the whole path.
    void get(const std::string& pattern, Handler handler);
    void post(const std::string& pattern, Handler handler);
    // For every method: GET, POST, PUT, PATCH, DELETE, OPTIONS.
    void any(const std::string& pattern, const Handler& handler);

private:
    Handler guarded(Handler handler);
    httplib::Server::HandlerWithContentReader readingBody(Handler handler);

    httplib::Server& server_;
    RequestLog& log_;
    const ServerAddress& address_;
    std::size_t maxBodyBytes_;
};

// The log's record of a request, with the body it came with.
RecordedRequest recordOf(const httplib::Request& request);

// A set of routes served by the dev server (the ad service, a bidder, an ad network).
// The server owns its modules and keeps them alive while it serves; handlers run on the
// server's worker threads, concurrently, so they may only read module state or lock.
class RouteModule {
public:
    virtual ~RouteModule() = default;
    virtual void mount(Routes& routes) = 0;
};

}  // namespace devserver
