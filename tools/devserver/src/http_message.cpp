#include "tools/devserver/http_message.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace devserver {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

template <typename Map>
std::string firstValue(const Map& map, std::string_view key) {
    const auto found = map.find(key);
    return found == map.end() ? std::string() : found->second;
}

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// %XX sequences decoded; one that isn't two hex digits stays as written.
std::string percentDecoded(std::string_view text, bool plusIsSpace) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::optional<int> high = hexDigit(text[i + 1]);
            const std::optional<int> low = hexDigit(text[i + 2]);
            if (high && low) {
                decoded += static_cast<char>(*high * 16 + *low);
                i += 2;
                continue;
            }
        }
        decoded += plusIsSpace && text[i] == '+' ? ' ' : text[i];
    }
    return decoded;
}

}  // namespace

bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

std::string Request::get_header_value(std::string_view name) const { return firstValue(headers, name); }

std::string Request::get_param_value(std::string_view name) const { return firstValue(params, name); }

void setTarget(Request& request, std::string target) {
    request.target = std::move(target);
    const std::string_view whole = request.target;
    const std::size_t query = whole.find('?');
    request.path = percentDecoded(whole.substr(0, query), false);
    request.params.clear();
    if (query == std::string_view::npos) return;
    std::string_view rest = whole.substr(query + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('&');
        const std::string_view pair = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (pair.empty()) continue;
        const std::size_t equals = pair.find('=');
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        request.params.emplace(percentDecoded(pair.substr(0, equals), true), percentDecoded(value, true));
    }
}

void Response::set_content(std::string content, std::string_view contentType) {
    body = std::move(content);
    headers.erase("Content-Type");
    headers.emplace("Content-Type", contentType);
}

void Response::set_header(std::string_view name, std::string_view value) { headers.emplace(name, value); }

std::string Response::get_header_value(std::string_view name) const { return firstValue(headers, name); }

}  // namespace devserver
