#pragma once

#include <optional>
#include <string_view>

namespace engine::http::detail {

// The status line ("HTTP/1.1 404 Not Found") when `headerLine`, one line as curl's header callback
// hands it over, is one: a view into it without the line end and trailing spaces. Nothing for a
// header field or the blank line that ends a head. The line may hold any bytes.
std::optional<std::string_view> statusLineOf(std::string_view headerLine);

}  // namespace engine::http::detail
