// A bid's ad markup as the billboard reads it: every img's src, as written. Markup without an img,
// or with an img that has no src, fails with std::runtime_error; an address never keeps a
// backslash or a double quote.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "adkit/display/html_adm.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VorsaSdkScript::Display::HtmlAdm adm;
    try {
        adm.ParseAdmSrc(std::string(fuzz::asText(data, size)));
    } catch (const std::runtime_error&) {
    }
    for (const std::string& address : adm.srcList) {
        fuzz::check(address.find_first_of("\\\"") == std::string::npos, "addresses hold no backslash or double quote");
    }
    return 0;
}
