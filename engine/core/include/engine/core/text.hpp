#pragma once
// Small edits and checks of text from outside (replies, markup, typed text).

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// The text with control characters (C0, DEL and C1 as UTF-8) removed.
[[nodiscard]] std::string withoutControlCharacters(std::string_view text);

// The most bytes fitForLog keeps of one outside text, before its note: past the longest address a
// common client accepts (about 2,000 characters), far past a headline or an error text.
inline constexpr std::size_t kLogTextCap = 2048;

// Outside text (a reply, markup, an ad's field, an address, an error text from the network) fit
// to stand in a log line: control characters removed as above, each malformed UTF-8 sequence
// replaced by U+FFFD, and a word joiner (U+2060: invisible in a terminal; a '?' in fonts of Latin-1
// only) put after every '<' that lacks one, so no rich-text tag is recognised in it and it still
// reads as written. What would pass kLogTextCap bytes is dropped, never inside a character, and
// the note "... (cut from N bytes)" says how long the text was. The result is valid UTF-8; an
// uncut result passes through again unchanged.
[[nodiscard]] std::string fitForLog(std::string_view text);
// The first `count` characters of UTF-8 text (all of it when it has no more); a cut never falls
// inside a character.
[[nodiscard]] std::string firstCharacters(std::string_view text, std::size_t count);
// Whether the url's scheme is http or https (letter case aside).
[[nodiscard]] bool isWebUrl(std::string_view url);
// Every occurrence of `token` in `text` replaced by `value` (an empty token replaces nothing).
[[nodiscard]] std::string replaceAll(std::string text, std::string_view token, std::string_view value);

}  // namespace engine
