// The ad network's reply to a native bid request, as the native-ads client reads it: a bid
// response whose first bid carries Native 1.2 markup (a JSON string or object). The reader never
// throws; a reading is an ad or a failure with a message, and what it keeps is safe to use: every
// url is http or https, no tracker still holds the price macro, no text for the log holds a
// control character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/text.hpp"
#include "engine/nativeads/native_response.hpp"
#include "fuzz_support.hpp"

namespace {

bool controlFree(std::string_view text) { return engine::withoutControlCharacters(text) == text; }

void checkUrls(const std::vector<std::string>& urls, bool trackers) {
    for (const std::string& url : urls) {
        fuzz::check(engine::isWebUrl(url), "every url kept is http or https");
        if (trackers) fuzz::check(url.find("${AUCTION_PRICE}") == std::string::npos, "trackers carry the price");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto reading = engine::nativeads::readBidReply(200, fuzz::asText(data, size));
    if (!reading.ok) {
        fuzz::check(!reading.error.message.empty(), "a failure says why");
        fuzz::check(controlFree(reading.error.message), "failure messages hold no control characters");
        return 0;
    }
    const auto& ad = reading.ad;
    fuzz::check(controlFree(ad.headline) && controlFree(ad.advertiser), "ad texts hold no control characters");
    fuzz::check(controlFree(ad.value.currencyCode), "the currency holds no control characters");
    fuzz::check(ad.value.valueMicros >= 0, "a price is never negative");
    fuzz::check(ad.imageUrls.size() + (ad.iconUrl.empty() ? 0 : 1) <= engine::nativeads::kMaxImageAssets,
                "an ad lists no more image assets than the cap");
    fuzz::check(
        engine::firstCharacters(ad.headline, engine::nativeads::kMaxHeadlineCharacters) == ad.headline &&
            engine::firstCharacters(ad.advertiser, engine::nativeads::kMaxAdvertiserCharacters) == ad.advertiser,
        "ad texts are no longer than the request asks");
    for (const auto* trackers : {&ad.clickTrackers, &ad.impressionTrackers, &ad.viewTrackers})
        fuzz::check(trackers->size() <= engine::nativeads::kMaxTrackersPerKind, "trackers of a kind are capped");
    checkUrls(ad.imageUrls, false);
    if (!ad.iconUrl.empty()) checkUrls({ad.iconUrl}, false);
    if (!ad.linkUrl.empty()) checkUrls({ad.linkUrl}, false);
    if (!ad.privacyUrl.empty()) checkUrls({ad.privacyUrl}, false);
    checkUrls(ad.clickTrackers, true);
    checkUrls(ad.impressionTrackers, true);
    checkUrls(ad.viewTrackers, true);
    return 0;
}
