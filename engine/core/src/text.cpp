/*
 * Small text helpers that work on UTF-8 bytes and return new strings. The two cleaners drop
 * control characters, but only fitForLog also repairs malformed UTF-8, alters '<' and limits the
 * length. Stepping by whole characters relies on utf8SequenceAt, which moves on by at least one
 * byte even in malformed text.
 */
#include "engine/core/text.hpp"

#include <algorithm>
#include <cstddef>

#include "engine/core/text_encoding.hpp"

namespace engine {

std::string withoutControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) continue;
        // C1 controls, U+0080..U+009F, are 0xC2 0x80..0x9F in UTF-8; also when a removed byte stood
        // between the two.
        if (byte >= 0x80 && byte <= 0x9f && !out.empty() && static_cast<unsigned char>(out.back()) == 0xc2) {
            // 0xC2 is only ever a lead byte in UTF-8, so removing it cannot damage the end of
            // another character.
            out.pop_back();
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::string fitForLog(std::string_view text) {
    constexpr std::string_view kJoiner = "\xE2\x81\xA0";
    constexpr std::string_view kNeutralOpening = "<\xE2\x81\xA0";
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(std::min(text.size(), kLogTextCap));
    std::size_t at = 0;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        std::string_view piece;
        std::size_t taken = 1;
        if (c == '<') {
            piece = kNeutralOpening;
            // A joiner already behind the '<' is consumed with it, so fitting a text twice does
            // not add a second one.
            if (text.substr(at + 1).starts_with(kJoiner)) taken += kJoiner.size();
        } else if (c < 0x20 || c == 0x7f) {
            ++at;
            continue;
        } else {
            const Utf8Sequence sequence = utf8SequenceAt(text, at);
            taken = sequence.length;
            // C1 controls, U+0080..U+009F, are 0xC2 0x80..0x9F in UTF-8.
            if (sequence.valid && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
                at += taken;
                continue;
            }
            // A malformed run becomes one replacement character, however many bytes it spans.
            piece = sequence.valid ? text.substr(at, taken) : kReplacement;
        }
        // Checked before a whole piece is added, so no character is cut in half. The note itself
        // goes past the cap and gives the input's size.
        if (out.size() + piece.size() > kLogTextCap) {
            out += "... (cut from ";
            out += std::to_string(text.size());
            out += " bytes)";
            return out;
        }
        out += piece;
        at += taken;
    }
    return out;
}

// A malformed run counts as one character and is copied unchanged; a `count` beyond the end
// returns the whole text.
std::string firstCharacters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t characters = 0; at < text.size() && characters < count; ++characters)
        at += utf8SequenceAt(text, at).length;
    return std::string(text.substr(0, at));
}

bool isWebUrl(std::string_view url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            // Lowers ASCII letters only, whatever the locale, so the prefixes must be given in
            // lower case.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}

std::string replaceAll(std::string text, std::string_view token, std::string_view value) {
    // An empty token matches everywhere, and the loop would never end.
    if (token.empty()) return text;
    // The search resumes behind the inserted value, so replacing "a" by "aa" ends after one pass
    // over the text.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

}  // namespace engine
