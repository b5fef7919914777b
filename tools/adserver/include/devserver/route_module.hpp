#pragma once

#include "devserver/request_log.hpp"

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <string>

namespace devserver {

// The largest request body the server reads (1 MiB); a longer one gets 413.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 20;

// What a route module sees of the server. Every request is recorded in the log before its
// handler runs; a handler that throws BadRequest answers 400, any other exception 500, both
// with an error body, so a handler never takes the server down. A body longer than the
// server's limit answers 413 and one that can't be read 400 before any handler runs.
class Routes {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    Routes(httplib::Server& server, RequestLog& log, std::size_t maxBodyBytes = kMaxBodyBytes)
        : server_(server), log_(log), maxBodyBytes_(maxBodyBytes) {}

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
