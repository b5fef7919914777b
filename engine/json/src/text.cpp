#include "engine/json/json.hpp"

#include <fmt/format.h>

namespace engine::json {

namespace {

// One linear pass over the text: brackets outside strings, escapes honoured. Unbalanced text
// is left to the parser to refuse.
bool nestedDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

Value parse(std::string_view text) {
    if (nestedDeeperThan(text, kMaxDepth)) {
        throw ParseError(fmt::format("JSON nested deeper than {} levels", kMaxDepth));
    }
    try {
        return Value::parse(text);
    } catch (const Value::exception& error) {
        // Syntax errors and numbers out of range alike; drop the library's
        // "[json.exception.parse_error.101] " prefix.
        const std::string_view message = error.what();
        const auto prefixEnd = message.find("] ");
        throw ParseError(
            fmt::format("JSON {}", prefixEnd == std::string_view::npos ? message : message.substr(prefixEnd + 2)));
    }
}

std::string toText(const Value& json) { return json.dump(-1, ' ', false, Value::error_handler_t::replace); }

}  // namespace engine::json
