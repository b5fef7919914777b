#include "devserver/route_module.hpp"

#include "devserver/http_json.hpp"

#include <fmt/format.h>

#include <exception>
#include <utility>

namespace devserver {

void Routes::get(const std::string& pattern, Handler handler) { server_.Get(pattern, guarded(std::move(handler))); }

void Routes::post(const std::string& pattern, Handler handler) { server_.Post(pattern, guarded(std::move(handler))); }

void Routes::any(const std::string& pattern, const Handler& handler) {
    const Handler recorded = guarded(handler);
    server_.Get(pattern, recorded);
    server_.Post(pattern, recorded);
    server_.Put(pattern, recorded);
    server_.Patch(pattern, recorded);
    server_.Delete(pattern, recorded);
    server_.Options(pattern, recorded);
}

Routes::Handler Routes::guarded(Handler handler) {
    return [&log = log_, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        log.record(
            {request.method, request.path, request.target, request.get_header_value("Content-Type"), request.body});
        try {
            handler(request, response);
        } catch (const BadRequest& error) {
            sendJson(response, 400, errorBody(error.what()));
        } catch (const std::exception& error) {
            sendJson(response, 500, errorBody(fmt::format("internal error: {}", error.what())));
        }
    };
}

}  // namespace devserver
