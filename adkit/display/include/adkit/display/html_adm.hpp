#pragma once
// Reads the image addresses out of a bid's ad markup with a lenient HTML5 parser.

#include <cstddef>
#include <string>
#include <vector>

namespace VorsaSdkScript::Display {

// Markup over either limit is refused before it is parsed, as unreadable markup is. Display
// creatives' markup runs to a few KB (a heavy one with its scripts inline, some tens of KB), with
// tens to hundreds of tags. The parse's memory grows with the bytes (about 40 bytes each); its
// time with the square of the nesting depth, which the count of '<' bounds: 10,000 nested divs
// take about 120 ms on a desktop core, so the parse runs off the main thread.
inline constexpr std::size_t kMaxMarkupBytes = 128 * 1024;
inline constexpr std::size_t kMaxMarkupTags = 10'000;  // '<' characters

class HtmlAdm {
public:
    std::vector<std::string> srcList;  // "src" of every img element found, in document order

    // Appends the "src" of every img element of `htmlTag`, at any depth and in document order, as
    // written in the markup (character references such as "&amp;" stay undecoded) with every
    // backslash and double quote removed. Throws std::runtime_error when the markup is over a
    // limit above, when there is no img element, or when an img has no "src" (addresses found
    // before that one stay appended). The parser keeps no record of the markup's errors, so its
    // memory stays linear in the markup however deep it nests. Any thread may call it.
    void ParseAdmSrc(const std::string& htmlTag);
};

}  // namespace VorsaSdkScript::Display
