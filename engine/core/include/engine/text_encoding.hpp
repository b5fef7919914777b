#pragma once
// Bytes to text. Text in this code base is UTF-8 in std::string.

#include <string>
#include <string_view>

namespace engine {

// The bytes as UTF-8, each malformed sequence replaced by U+FFFD.
std::string decodeUtf8(std::string_view bytes);
// A reply body as text: UTF-8 unless it starts with a UTF-16 or UTF-32 byte-order mark; a
// byte-order mark is dropped. Never fails; nothing decodes to empty text.
std::string decodeText(std::string_view bytes);

}  // namespace engine
