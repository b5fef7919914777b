#pragma once
// Bytes to text. Text in this code base is UTF-8 in std::string.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// The UTF-8 sequence that starts at `at` (below the size of `bytes`): how many bytes it takes and
// whether it is well formed. A malformed sequence takes its longest valid-looking start, at least
// one byte, and stands for one U+FFFD.
struct Utf8Sequence {
    std::size_t length = 1;
    bool valid = false;
};
[[nodiscard]] Utf8Sequence utf8SequenceAt(std::string_view bytes, std::size_t at);

// The bytes as UTF-8, each malformed sequence replaced by U+FFFD.
std::string decodeUtf8(std::string_view bytes);
// A reply body as text: UTF-8 unless it starts with a UTF-16 or UTF-32 byte-order mark; a
// byte-order mark is dropped. Never fails; nothing decodes to empty text.
std::string decodeText(std::string_view bytes);

}  // namespace engine
