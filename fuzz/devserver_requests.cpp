// The dev server reading one request off a connection, raw bytes as a client sent them, then its
// routes, mounted from its example configuration as adkit-devserver mounts them, answering it
// in-process. Nothing crashes; every request read whole is answered 2xx or 4xx, a refusal of the
// reading (400, 411, 413, 431) included, never an internal error (500); a reply that says it is
// JSON is JSON.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "http_transport.hpp"
#include "tools/devserver/dev_server.hpp"
#include "tools/devserver/native_network.hpp"
#include "tools/devserver/server_config.hpp"

namespace {

using Json = nlohmann::ordered_json;

// The server as adkit-devserver sets it up, never started: its address reads port 0.
struct ExampleServer {
    devserver::ServerLimits limits;
    devserver::DevServer server{limits};
    devserver::RequestLog refusals{{0, 0, 0}};
    ExampleServer() { devserver::mountServices(server, devserver::ServerConfig::load(DEVSERVER_EXAMPLE_CONFIG)); }
};

Json parsed(const std::string& text) { return Json::parse(text, nullptr, false); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ExampleServer example;
    std::string path;
    const std::optional<devserver::Response> answered = devserver::answerBytes(
        fuzz::asText(data, size), example.limits,
        [&](devserver::Request& request, devserver::Response& response) {
            path = request.path;
            example.server.dispatch(request, response);
        },
        example.refusals);
    if (!answered) return 0;
    const devserver::Response& response = *answered;

    const int status = response.status;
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
    if (path == devserver::kNativeAuctionPath && status == 200) {
        const Json& bid = reply.at("seatbid").at(0).at("bid").at(0);
        fuzz::check(bid.at("adm").is_string() && parsed(bid.at("adm").get<std::string>()).is_object(),
                    "a native bid's markup is a Native response, a JSON object in a string");
    }
    return 0;
}
