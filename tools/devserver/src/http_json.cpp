#include "tools/devserver/http_json.hpp"

#include "json_int.hpp"

#include "engine/json/json.hpp"

#include <fmt/format.h>

#include <optional>

namespace devserver {

ordered_json parseJsonObject(const std::string& body) {
    ordered_json parsed;
    try {
        parsed = engine::json::parse(body);
    } catch (const engine::json::ParseError& error) {
        throw BadRequest(fmt::format("request body is not valid JSON: {}", error.what()));
    }
    if (!parsed.is_object()) {
        throw BadRequest(fmt::format("request body must be a JSON object, not {}", parsed.type_name()));
    }
    return parsed;
}

std::string requireText(const ordered_json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        throw BadRequest(fmt::format("request body lacks \"{}\"", key));
    }
    if (!it->is_string()) {
        throw BadRequest(fmt::format("\"{}\" must be a string", key));
    }
    return it->get<std::string>();
}

int requireInteger(const ordered_json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        throw BadRequest(fmt::format("request body lacks \"{}\"", key));
    }
    const std::optional<int> number = asInt32(*it);
    if (!number) {
        throw BadRequest(fmt::format("\"{}\" must be a 32-bit integer", key));
    }
    return *number;
}

ordered_json errorBody(std::string_view message) { return {{"success", false}, {"message", message}}; }

void sendJson(Response& response, int status, const ordered_json& body) {
    response.status = status;
    // Messages may quote request bytes; replace what isn't UTF-8 instead of failing the reply.
    response.set_content(body.dump(-1, ' ', false, ordered_json::error_handler_t::replace), "application/json");
}

}  // namespace devserver
