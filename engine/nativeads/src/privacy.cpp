/*
 * Checks the privacy signals a game supplies and parses a comma-separated list of GPP section ids.
 * The checks return an error text, empty when all is well, and privacyError runs them over a whole
 * Privacy, stopping at the first error. Strings are checked for form only: consent strings are not
 * decoded. The list parser applies the same count and id limits as privacyError, so a list it
 * accepts passes there too.
 */
#include "engine/nativeads/privacy.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "engine/core/text.hpp"

namespace engine::nativeads {

namespace {

bool sectionIdInRange(int id) { return id >= 1 && id <= kMaxGppSectionId; }

}  // namespace

// Letters must be upper case: "1YNN" and "1---" pass, "1ynn" does not. An empty text is an error
// here.
std::string usPrivacyError(std::string_view text) {
    auto notice = [](char c) { return c == 'Y' || c == 'N' || c == '-'; };
    if (text.size() == 4 && text[0] >= '1' && text[0] <= '9' && notice(text[1]) && notice(text[2]) && notice(text[3]))
        return {};
    return fmt::format("the US privacy string '{}' is not a version digit and three of Y, N or - (such as 1YNN)",
                       fitForLog(firstCharacters(text, 16)));
}

std::string privacyStringError(std::string_view what, std::string_view text) {
    if (text.empty()) return fmt::format("the {} string is empty", what);
    if (text.size() > kMaxPrivacyStringLength)
        return fmt::format("the {} string is {} bytes long, past the {} taken", what, text.size(),
                           kMaxPrivacyStringLength);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The bounds shut out the space as well as control characters, and each byte of a
        // non-ASCII UTF-8 character.
        if (c <= 0x20 || c >= 0x7f)
            return fmt::format("the {} string has a character that is not printable ASCII (byte {} is 0x{:02x})", what,
                               i, c);
    }
    return {};
}

// An empty string in Privacy means the signal is not set, so it is skipped here, although the
// single checks would refuse it.
std::string privacyError(const Privacy& privacy) {
    if (!privacy.tcfConsent.empty())
        if (std::string e = privacyStringError("TCF consent", privacy.tcfConsent); !e.empty()) return e;
    if (!privacy.usPrivacy.empty())
        if (std::string e = usPrivacyError(privacy.usPrivacy); !e.empty()) return e;
    if (!privacy.gpp.empty())
        if (std::string e = privacyStringError("GPP", privacy.gpp); !e.empty()) return e;
    if (privacy.gppSectionIds.size() > kMaxGppSections)
        return fmt::format("{} GPP sections are listed, past the {} taken", privacy.gppSectionIds.size(),
                           kMaxGppSections);
    for (int id : privacy.gppSectionIds)
        if (!sectionIdInRange(id))
            return fmt::format("the GPP section id {} is not from 1 to {}", id, kMaxGppSectionId);
    return {};
}

GppSectionIds parseGppSectionIds(std::string_view text) {
    GppSectionIds result;
    auto fail = [&](std::string why) {
        // The ids read so far are dropped, so a failed result never carries part of a list.
        result.ids.clear();
        result.error = fmt::format("the GPP section list '{}' {}", fitForLog(firstCharacters(text, 64)), why);
        return std::move(result);
    };
    std::size_t at = 0;
    for (;;) {
        // With no comma left, find gives npos and min turns it into the text's length, marking the
        // last item. For "2,7" the items are [0, 1) and [2, 3).
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string_view item = text.substr(at, comma - at);
        int id = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), id);
        // The whole item must be a number: "7x" stops short of the end, and " 7" or "+7" does not
        // parse. Empty items fail too, so an empty text or a trailing comma is an error.
        if (item.empty() || error != std::errc() || end != item.data() + item.size() || !sectionIdInRange(id))
            return fail(fmt::format("has '{}' where a section id from 1 to {} belongs",
                                    fitForLog(firstCharacters(item, 16)), kMaxGppSectionId));
        // Tested before adding, so exactly kMaxGppSections ids are accepted. Repeated ids are kept
        // and count.
        if (result.ids.size() == kMaxGppSections)
            return fail(fmt::format("lists more than {} sections", kMaxGppSections));
        result.ids.push_back(id);
        if (comma == text.size()) return result;
        at = comma + 1;
    }
}

}  // namespace engine::nativeads
