// The reply head as curl's header callback hands it over, a line at a time: the status line kept
// for an error's text is a line of the head less its end, and its text for the log holds no
// control characters.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/text.hpp"
#include "fuzz_support.hpp"
#include "status_line.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::string_view head = fuzz::asText(data, size); !head.empty();) {
        const std::string_view line = head.substr(0, std::min(head.find('\n'), head.size() - 1) + 1);
        head.remove_prefix(line.size());
        const auto status = engine::http::detail::statusLineOf(line);
        fuzz::check(status.has_value() == line.starts_with("HTTP/"), "every line starting with HTTP/ is a status line");
        if (!status) continue;
        fuzz::check(line.starts_with(*status) &&
                        line.substr(status->size()).find_first_not_of("\r\n ") == std::string_view::npos,
                    "a status line is its line less the line end and trailing spaces");
        const std::string text = engine::fitForLog(*status);
        for (std::size_t at = 0; at < text.size(); ++at) {
            const auto byte = static_cast<unsigned char>(text[at]);
            const bool c1 = byte == 0xc2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                            static_cast<unsigned char>(text[at + 1]) <= 0x9f;
            fuzz::check(byte >= 0x20 && byte != 0x7f && !c1, "the status line's text holds no control characters");
        }
    }
    return 0;
}
