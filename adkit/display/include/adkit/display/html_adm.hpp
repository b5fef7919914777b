#pragma once
// Reads the image addresses out of a bid's ad markup with a lenient HTML5 parser.

#include <string>
#include <vector>

namespace VorsaSdkScript::Display {

class HtmlAdm {
public:
    std::vector<std::string> srcList;  // "src" of every img element found, in document order

    // Appends the "src" of every img element of `htmlTag`, at any depth and in document order, as
    // written in the markup (character references such as "&amp;" stay undecoded) with every
    // backslash and double quote removed. Throws std::runtime_error when there is no img element
    // or an img has no "src" (addresses found before that one stay appended).
    void ParseAdmSrc(const std::string& htmlTag);
};

}  // namespace VorsaSdkScript::Display
