/*
 * Cleans and checks short pieces of text byte by byte, without regard to locale.
 */
#include "engine/text.hpp"

#include <cstddef>

namespace engine {

std::string withoutControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because with a signed char the bytes of UTF-8 sequences would be negative and
        // dropped as below 0x20. Tabs and line breaks are removed too.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) continue;
        // C1 controls, U+0080..U+009F, are 0xC2 0x80..0x9F in UTF-8.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

bool isWebUrl(std::string_view url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    // Only the scheme is checked, in either case; whatever follows it is not looked at.
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}

std::string replaceAll(std::string text, std::string_view token, std::string_view value) {
    if (token.empty()) return text;
    // The search resumes after the inserted value, so replacing "a" with "aa" ends instead of
    // matching its own output.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

}  // namespace engine
