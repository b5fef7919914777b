#include "engine/json/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

// The library's message without its "[json.exception.parse_error.101] " prefix.
[[noreturn]] void refuse(std::string_view message) {
    const auto prefixEnd = message.find("] ");
    throw ParseError(
        fmt::format("JSON {}", prefixEnd == std::string_view::npos ? message : message.substr(prefixEnd + 2)));
}

// Builds the document as the library's own parser does (a repeated key keeps its first place and
// takes the last value), but finds the keys of a large object through a hash index: the ordered
// object looks each key up from its start, so an object of n members cost n * n / 2 compares
// (80,000 members in a megabyte: seconds).
class DocumentBuilder {
public:
    explicit DocumentBuilder(Value& root) : root_(root) {}

    bool null() { return add(nullptr); }
    bool boolean(bool v) { return add(v); }
    bool number_integer(Value::number_integer_t v) { return add(v); }
    bool number_unsigned(Value::number_unsigned_t v) { return add(v); }
    bool number_float(Value::number_float_t v, const std::string&) { return add(v); }
    bool string(std::string& v) { return add(std::move(v)); }
    bool binary(Value::binary_t& v) { return add(Value::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(Value::object()); }
    bool key(std::string& k);
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        refuse(error.what());
    }

private:
    using Members = std::vector<Value::object_t::value_type>;
    // Objects up to this size are searched from the start, as the library does; larger ones are indexed.
    static constexpr std::size_t kIndexFrom = 16;

    struct Open {
        Value* value;
        std::unordered_map<std::string, std::size_t> index{};  // a large object's keys and their places
        std::size_t member = 0;                                // an object's: where the next value goes
    };

    // The next value: the root, at the array's end, or the last key's member.
    Value& place(Value v);
    bool add(Value v) {
        place(std::move(v));
        return true;
    }
    bool open(Value container) {
        Value& at = place(std::move(container));
        open_.push_back({&at});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    Value& root_;
    std::vector<Open> open_;
};

bool DocumentBuilder::key(std::string& k) {
    Open& o = open_.back();
    Members& members = *o.value->get_ptr<Value::object_t*>();
    if (o.index.empty() && members.size() < kIndexFrom) {
        const auto same = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == k; });
        o.member = static_cast<std::size_t>(same - members.begin());
        if (same == members.end()) members.emplace_back(std::move(k), nullptr);
        return true;
    }
    if (o.index.empty())
        for (std::size_t i = 0; i < members.size(); ++i) o.index.emplace(members[i].first, i);
    const auto [at, added] = o.index.try_emplace(k, members.size());
    if (added) members.emplace_back(std::move(k), nullptr);
    o.member = at->second;
    return true;
}

Value& DocumentBuilder::place(Value v) {
    if (open_.empty()) return root_ = std::move(v);
    Open& o = open_.back();
    if (auto* array = o.value->get_ptr<Value::array_t*>()) {
        array->push_back(std::move(v));
        return array->back();
    }
    Members& members = *o.value->get_ptr<Value::object_t*>();
    Value& member = members[o.member].second;
    member = std::move(v);
    return member;
}

}  // namespace

Value parse(std::string_view text) {
    if (nestedDeeperThan(text, kMaxDepth)) {
        throw ParseError(fmt::format("JSON nested deeper than {} levels", kMaxDepth));
    }
    Value document;
    DocumentBuilder builder(document);
    try {
        Value::sax_parse(text, &builder);
    } catch (const Value::exception& error) {
        refuse(error.what());
    }
    return document;
}

std::string toText(const Value& json) { return json.dump(-1, ' ', false, Value::error_handler_t::replace); }

}  // namespace engine::json
