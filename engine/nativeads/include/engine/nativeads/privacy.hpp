#pragma once
// The player's privacy signals that travel in every bid request of the native-ads client, and the
// checks of their texts. Pure functions: any thread may call them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::nativeads {

// Each goes where OpenRTB 2.6 puts it. COPPA or limited ad tracking sends no device identifier
// (`device.ifa`) and no precise location.
struct Privacy {
    std::optional<bool> gdprApplies;  // regs.gdpr; unset: not sent (the network decides)
    std::string tcfConsent;           // user.consent: the TCF consent string; empty: not sent
    std::string usPrivacy;            // regs.us_privacy, e.g. "1YNN"; empty: not sent
    std::string gpp;                  // regs.gpp: the GPP string; empty: not sent
    std::vector<int> gppSectionIds;   // regs.gpp_sid; empty: not sent
    bool coppa = false;               // regs.coppa: the game is directed to children
    bool limitAdTracking = false;     // device.lmt

    bool operator==(const Privacy&) const = default;
};

// The longest TCF or GPP string taken: real ones run to a few hundred bytes, rarely 2 KB.
inline constexpr std::size_t kMaxPrivacyStringLength = 4096;
// The most GPP section ids, and the highest one: the sections defined so far number about twenty.
inline constexpr std::size_t kMaxGppSections = 32;
inline constexpr int kMaxGppSectionId = 255;

// Each check gives why `text` is not a valid value, or an empty text when it is.
// US privacy: a version digit 1 to 9, then three of 'Y', 'N' or '-' ("1YNN", "1---").
[[nodiscard]] std::string usPrivacyError(std::string_view text);
// A TCF or GPP string (`what` names it in the message): 1 to kMaxPrivacyStringLength printable
// ASCII characters, no space.
[[nodiscard]] std::string privacyStringError(std::string_view what, std::string_view text);
// Why the whole value is not valid (its first fault), or empty.
[[nodiscard]] std::string privacyError(const Privacy& privacy);

// GPP section ids written as "2,6": 1 to kMaxGppSections whole numbers from 1 to kMaxGppSectionId,
// comma-separated, nothing else.
struct [[nodiscard]] GppSectionIds {
    std::vector<int> ids;
    std::string error;  // empty when the text is valid
};
GppSectionIds parseGppSectionIds(std::string_view text);

}  // namespace engine::nativeads
