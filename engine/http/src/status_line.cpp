#include "status_line.hpp"

namespace engine::http::detail {

std::optional<std::string_view> statusLineOf(std::string_view headerLine) {
    if (!headerLine.starts_with("HTTP/")) return std::nullopt;
    while (headerLine.back() == '\r' || headerLine.back() == '\n' || headerLine.back() == ' ') {
        headerLine.remove_suffix(1);
    }
    return headerLine;
}

}  // namespace engine::http::detail
