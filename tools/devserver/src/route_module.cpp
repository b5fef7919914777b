#include "tools/devserver/route_module.hpp"

#include "tools/devserver/http_json.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace devserver {

std::string ServerAddress::baseUrl() const { return fmt::format("http://{}:{}", kLoopbackHost, port()); }

std::string ServerAddress::expand(std::string_view text) const {
    const std::string base = baseUrl();
    std::string expanded;
    for (std::size_t at = text.find(kBaseUrlMacro); at != std::string_view::npos; at = text.find(kBaseUrlMacro)) {
        expanded.append(text.substr(0, at)).append(base);
        text.remove_prefix(at + kBaseUrlMacro.size());
    }
    return expanded.append(text);
}

RecordedRequest recordOf(const Request& request) {
    return {request.method, request.path, request.target, request.get_header_value("Content-Type"), request.body, 0};
}

void Router::add(std::string method, const std::string& pattern, Handler handler) {
    routes_.push_back({std::move(method), std::regex(pattern), std::move(handler)});
}

namespace {

// How long a browser may keep a preflight's answer, in seconds.
constexpr const char* kPreflightMaxAge = "600";

bool isPreflight(const Request& request) {
    return request.method == "OPTIONS" && request.has_header("Origin") &&
           request.has_header("Access-Control-Request-Method");
}

}  // namespace

void allowOrigin(const Request& request, Response& response) {
    if (!request.has_header("Origin")) return;
    response.set_header("Access-Control-Allow-Origin", request.get_header_value("Origin"));
    response.set_header("Access-Control-Allow-Credentials", "true");
    response.set_header("Vary", "Origin");
}

void Router::dispatch(Request& request, Response& response) const {
    log_.record(recordOf(request));
    if (isPreflight(request)) {
        answerPreflight(request, response);
    } else {
        runRoute(request, response);
    }
    allowOrigin(request, response);
}

std::vector<std::string> Router::methodsFor(const std::string& path) const {
    std::vector<std::string> methods;
    const auto add = [&methods](const std::string& method) {
        if (std::find(methods.begin(), methods.end(), method) == methods.end()) methods.push_back(method);
    };
    for (const Route& route : routes_) {
        if (!std::regex_match(path, route.pattern)) continue;
        add(route.method);
        if (route.method == "GET") add("HEAD");
    }
    return methods;
}

void Router::answerPreflight(const Request& request, Response& response) const {
    const std::vector<std::string> methods = methodsFor(request.path);
    if (methods.empty()) {
        sendJson(response, 404, errorBody(fmt::format("no route for {} {}", request.method, request.path)));
        return;
    }
    response.status = 204;
    response.set_header("Access-Control-Allow-Methods", fmt::format("{}", fmt::join(methods, ", ")));
    if (request.has_header("Access-Control-Request-Headers")) {
        response.set_header("Access-Control-Allow-Headers", request.get_header_value("Access-Control-Request-Headers"));
    }
    response.set_header("Access-Control-Max-Age", kPreflightMaxAge);
}

void Router::runRoute(Request& request, Response& response) const {
    const std::string_view method = request.method == "HEAD" ? std::string_view("GET") : request.method;
    const auto route = std::find_if(routes_.begin(), routes_.end(), [&](const Route& candidate) {
        return candidate.method == method && std::regex_match(request.path, request.matches, candidate.pattern);
    });
    if (route == routes_.end()) {
        sendJson(response, 404, errorBody(fmt::format("no route for {} {}", request.method, request.path)));
        return;
    }
    try {
        route->handler(request, response);
    } catch (const BadRequest& error) {
        sendJson(response, 400, errorBody(error.what()));
    } catch (const std::exception& error) {
        sendJson(response, 500, errorBody(fmt::format("internal error: {}", error.what())));
    }
}

void Routes::get(const std::string& pattern, Handler handler) { router_.add("GET", pattern, std::move(handler)); }

void Routes::post(const std::string& pattern, Handler handler) { router_.add("POST", pattern, std::move(handler)); }

void Routes::any(const std::string& pattern, const Handler& handler) {
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"}) {
        router_.add(method, pattern, handler);
    }
}

}  // namespace devserver
