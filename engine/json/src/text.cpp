#include "engine/json/json.hpp"

#include <fmt/format.h>

namespace engine::json {

Value parse(std::string_view text) {
    try {
        return Value::parse(text);
    } catch (const Value::parse_error& error) {
        // Drop the library's "[json.exception.parse_error.101] " prefix.
        const std::string_view message = error.what();
        const auto prefixEnd = message.find("] ");
        throw ParseError(
            fmt::format("JSON {}", prefixEnd == std::string_view::npos ? message : message.substr(prefixEnd + 2)));
    }
}

std::string toText(const Value& json) { return json.dump(-1, ' ', false, Value::error_handler_t::replace); }

}  // namespace engine::json
