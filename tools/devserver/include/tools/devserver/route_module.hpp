#pragma once

#include "tools/devserver/request_log.hpp"

#include "tools/devserver/http_message.hpp"

#include <atomic>
#include <cstddef>
#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

// The largest request body the server reads (1 MiB); a longer one gets 413.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 20;

// The most impressions a bid request may carry; the modules refuse a request with more.
inline constexpr std::size_t kMaxImpressions = 64;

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

// The routes of the server's modules in the order they were added, and the one place where a
// request is matched to its route and answered. The server hands it every request once the body
// is read; nothing is added once it serves, so any thread may dispatch.
class Router {
public:
    using Handler = std::function<void(const Request&, Response&)>;

    explicit Router(RequestLog& log) : log_(log) {}

    // pattern is a regular expression matched against the whole path; GET routes take HEAD too.
    void add(std::string method, const std::string& pattern, Handler handler);

    // Records the request in the log, then runs the first route of its method whose pattern
    // matches the path, with request.matches set from the match. A handler that throws BadRequest
    // answers 400, any other exception 500, and a request no route takes 404, each with an error
    // body. A CORS preflight (OPTIONS with Origin and Access-Control-Request-Method) to a path some
    // route serves is answered 204 here, and every reply to a request with an Origin allows it.
    void dispatch(Request& request, Response& response) const;

private:
    // The methods routed for path, in route order, HEAD after GET; empty when no route serves it.
    std::vector<std::string> methodsFor(const std::string& path) const;
    void answerPreflight(const Request& request, Response& response) const;
    void runRoute(Request& request, Response& response) const;

    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
    };

    RequestLog& log_;
    std::vector<Route> routes_;
};

// What a route module sees of the server: where to add its routes, and the server's address.
// Every request is recorded in the log before its handler runs; a handler that throws BadRequest
// answers 400, any other exception 500, both with an error body, so a handler never takes the
// server down. A body longer than the server's limit answers 413 and one that can't be read 400
// before any handler runs.
class Routes {
public:
    using Handler = Router::Handler;

    Routes(Router& router, const ServerAddress& address) : router_(router), address_(address) {}

    // The server's address; it outlives the modules, and its port is set before any handler runs.
    const ServerAddress& address() const { return address_; }

    // pattern is a regular expression matched against the whole path.
    void get(const std::string& pattern, Handler handler);
    void post(const std::string& pattern, Handler handler);
    // For every method: GET, POST, PUT, PATCH, DELETE, OPTIONS.
    void any(const std::string& pattern, const Handler& handler);

private:
    Router& router_;
    const ServerAddress& address_;
};

// The log's record of a request, with the body it came with.
RecordedRequest recordOf(const Request& request);

// For a request with an Origin: lets that origin read the reply, with credentials. Without one
// the reply is left as it is. The router calls it; the server's own refusals too.
void allowOrigin(const Request& request, Response& response);

// A set of routes served by the dev server (the ad service, a bidder, an ad network).
// The server owns its modules and keeps them alive while it serves; handlers run on the
// server's worker threads, concurrently, so they may only read module state or lock.
class RouteModule {
public:
    virtual ~RouteModule() = default;
    virtual void mount(Routes& routes) = 0;
};

}  // namespace devserver
