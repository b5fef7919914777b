#pragma once
// Small edits and checks of text from outside (replies, markup, typed text).

#include <string>
#include <string_view>

namespace engine {

// The text with control characters (C0, DEL and C1 as UTF-8) removed, for text bound for the log.
[[nodiscard]] std::string withoutControlCharacters(std::string_view text);
// Whether the url's scheme is http or https (letter case aside).
[[nodiscard]] bool isWebUrl(std::string_view url);
// Every occurrence of `token` in `text` replaced by `value` (an empty token replaces nothing).
[[nodiscard]] std::string replaceAll(std::string text, std::string_view token, std::string_view value);

}  // namespace engine
