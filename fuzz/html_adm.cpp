// A bid's ad markup as the billboard reads it: every img's src, as written. Markup without an img,
// with an img that has no src, or over a limit fails with std::runtime_error; an address never
// keeps a backslash or a double quote, and markup over a limit gives none.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "adkit/display/html_adm.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace VorsaSdkScript::Display;
    const std::string markup(fuzz::asText(data, size));
    HtmlAdm adm;
    try {
        adm.ParseAdmSrc(markup);
    } catch (const std::runtime_error&) {
    }
    if (markup.size() > kMaxMarkupBytes || static_cast<std::size_t>(std::ranges::count(markup, '<')) > kMaxMarkupTags) {
        fuzz::check(adm.srcList.empty(), "markup over a limit gives no address");
    }
    for (const std::string& address : adm.srcList) {
        fuzz::check(address.find_first_of("\\\"") == std::string::npos, "addresses hold no backslash or double quote");
    }
    return 0;
}
