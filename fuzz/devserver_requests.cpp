// The dev server's routes, mounted from its example configuration as adkit-devserver mounts them,
// each input answered in-process as a request whose body has been read. The input's first line is
// the request line's method and target, the rest is the body. Bad input is a BadRequest (400),
// never a crash or an internal error (500); a reply that says it is JSON is JSON.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "devserver/dev_server.hpp"
#include "devserver/native_network.hpp"
#include "devserver/server_config.hpp"
#include "fuzz_support.hpp"

namespace {

using Json = nlohmann::ordered_json;

// The server as adkit-devserver sets it up, never started: its address reads port 0.
struct ExampleServer {
    devserver::DevServer server;
    ExampleServer() { devserver::mountServices(server, devserver::ServerConfig::load(DEVSERVER_EXAMPLE_CONFIG)); }
};

// The methods httplib's request line takes; it answers any other with 400 before routing.
bool isRequestMethod(std::string_view method) {
    constexpr std::array<std::string_view, 10> kMethods = {"GET",     "HEAD",    "POST",  "PUT",   "DELETE",
                                                           "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};
    for (const std::string_view known : kMethods) {
        if (method == known) return true;
    }
    return false;
}

Json parsed(const std::string& text) { return Json::parse(text, nullptr, false); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ExampleServer example;
    const std::string_view input = fuzz::asText(data, size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view line = input.substr(0, lineEnd);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return 0;

    httplib::Request request;
    request.method = line.substr(0, space);
    request.target = line.substr(space + 1);
    // httplib refuses these before routing: an unknown method, a target with a space or without a
    // path, one over its length limit (414).
    if (!isRequestMethod(request.method) || request.target.empty() || request.target.front() == '?' ||
        request.target.find(' ') != std::string::npos || request.target.size() > CPPHTTPLIB_REQUEST_URI_MAX_LENGTH)
        return 0;
    // As httplib reads a target: the path percent-decoded, the query as parameters.
    const std::size_t query = request.target.find('?');
    request.path = httplib::detail::decode_url(request.target.substr(0, query), false);
    if (query != std::string::npos) httplib::detail::parse_query_text(request.target.substr(query + 1), request.params);
    if (lineEnd != std::string_view::npos) request.body = input.substr(lineEnd + 1);

    httplib::Response response;
    example.server.dispatch(request, response);

    const int status = response.status == -1 ? 200 : response.status;  // httplib sends an unset status as 200
    fuzz::check((status >= 200 && status < 300) || (status >= 400 && status < 500),
                "every request is answered, 2xx or 4xx");
    fuzz::check(status != 204 || response.body.empty(), "a 204 has no body");
    if (response.get_header_value("Content-Type") != "application/json") return 0;
    const Json reply = parsed(response.body);
    fuzz::check(reply.is_object(), "a JSON reply is a JSON object");
    if (status >= 400) {
        const auto success = reply.find("success");
        const auto message = reply.find("message");
        fuzz::check(success != reply.end() && *success == false && message != reply.end() && message->is_string(),
                    "a refusal says so, with a message");
    }
    if (request.path == devserver::kNativeAuctionPath && status == 200) {
        const Json& bid = reply.at("seatbid").at(0).at("bid").at(0);
        fuzz::check(bid.at("adm").is_string() && parsed(bid.at("adm").get<std::string>()).is_object(),
                    "a native bid's markup is a Native response, a JSON object in a string");
    }
    return 0;
}
