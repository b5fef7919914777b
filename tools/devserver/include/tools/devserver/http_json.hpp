#pragma once

#include <nlohmann/json.hpp>
#include "tools/devserver/http_message.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

namespace devserver {

using ordered_json = nlohmann::ordered_json;

// A request the server can't act on; route handlers throw it and the client gets a 400
// with the message.
class BadRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The request body as a JSON object; BadRequest when it isn't one.
ordered_json parseJsonObject(const std::string& body);
// Required members of a request object; BadRequest when missing or of another type.
std::string requireText(const ordered_json& object, std::string_view key);
int requireInteger(const ordered_json& object, std::string_view key);

// Every error reply of the server: {"success":false,"message":...}.
ordered_json errorBody(std::string_view message);
void sendJson(Response& response, int status, const ordered_json& body);

}  // namespace devserver
