#pragma once

#include "devserver/request_log.hpp"

#include <httplib.h>

#include <functional>
#include <string>

namespace devserver {

// What a route module sees of the server. Every request is recorded in the log before its
// handler runs; a handler that throws BadRequest answers 400, any other exception 500, both
// with an error body, so a handler never takes the server down.
class Routes {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    Routes(httplib::Server& server, RequestLog& log) : server_(server), log_(log) {}

    // pattern is a regular expression matched against the whole path.
    void get(const std::string& pattern, Handler handler);
    void post(const std::string& pattern, Handler handler);
    // For every method: GET, POST, PUT, PATCH, DELETE, OPTIONS.
    void any(const std::string& pattern, const Handler& handler);

private:
    Handler guarded(Handler handler);

    httplib::Server& server_;
    RequestLog& log_;
};

// A set of routes served by the dev server (the ad service, a bidder, an ad network).
// The server owns its modules and keeps them alive while it serves; handlers run on the
// server's worker threads, concurrently, so they may only read module state or lock.
class RouteModule {
public:
    virtual ~RouteModule() = default;
    virtual void mount(Routes& routes) = 0;
};

}  // namespace devserver
