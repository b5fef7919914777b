// The dev server's configuration file, read as adkit-devserver reads it when it starts. A file it
// can't use fails with ConfigError naming the key; what it accepts keeps the limits that the
// configuration headers and the server's replies rely on.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "fuzz_support.hpp"
#include "tools/devserver/config_file.hpp"
#include "tools/devserver/native_network_config.hpp"
#include "tools/devserver/server_config.hpp"

namespace {

bool isStatus(int status) { return status >= 100 && status <= 599; }
// Infinity would pass the comparison alone, hence isfinite().
bool isPrice(double price) { return std::isfinite(price) && price >= 0; }

bool isPrintable(const std::string& text, std::size_t maxLength) {
    if (text.size() > maxLength) return false;
    for (const char c : text) {
        // A byte of a multi-byte character fails whether char is signed or not: it is either
        // negative or above '~'. Only ASCII passes, so bytes and characters count the same.
        if (c < ' ' || c > '~') return false;
    }
    return true;
}

bool isAdUnitId(const std::string& id) {
    if (id.empty() || id.size() > devserver::kMaxAdUnitIdLength) return false;
    for (const char c : id) {
        // These are the unreserved characters of a URL, which need no percent-encoding.
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (!unreserved) return false;
    }
    return true;
}

bool isAddress(std::string_view url) {
    // Only the start is looked at, and the base-URL macro may stand in place of the scheme.
    return url.starts_with("http://") || url.starts_with("https://") || url.starts_with(devserver::kBaseUrlMacro);
}

void checkAdService(const devserver::AdServiceConfig& config) {
    for (const devserver::ClientCredentials& client : config.clients)
        fuzz::check(config.games.contains(client.game_id), "every client's game is configured");
    for (const auto& [id, game] : config.games) {
        const devserver::VerificationReply& verification = game.verification;
        fuzz::check(isStatus(verification.status), "a verification's status is an HTTP status");
        // This comes before the loop because at() throws on a missing key, and that exception
        // would end the run without naming the broken promise.
        fuzz::check(verification.payload.is_object() && verification.payload.contains("DSPEndpoints"),
                    "a verification's payload is the publisher's record");
        for (const auto& endpoint : verification.payload.at("DSPEndpoints"))
            fuzz::check(endpoint.is_string(), "the bidding endpoints are texts");
        for (const auto& [size, reply] : game.adUnits) {
            fuzz::check(isStatus(reply.status), "an ad-unit reply's status is an HTTP status");
            const std::size_t by = size.find('x');
            // For "320x50", `by` is 3, which is also the first non-digit of the whole key, and no
            // other follows. "x50", "320x" and "320x50x2" each fail. The npos test has to come
            // first, since npos + 1 wraps to 0.
            fuzz::check(by != std::string::npos && by > 0 && by + 1 < size.size() &&
                            size.find_first_not_of("0123456789", by + 1) == std::string::npos &&
                            size.find_first_not_of("0123456789") == by,
                        "ad units are keyed WIDTHxHEIGHT");
        }
    }
    fuzz::check(isStatus(config.agentLookup.status), "the agent lookup's status is an HTTP status");
    // A missing location passes; one that is present has to be an object.
    fuzz::check(!config.agentLookup.locationInfo || config.agentLookup.locationInfo->is_object(),
                "the location is a record");
}

void checkBidder(const devserver::BidderConfig& config) {
    for (const auto& [size, reply] : config.sizes) {
        // Building the key again from the numbers is stricter than parsing it: "0320x50" can't
        // match 320 by 50, so each size has a single spelling.
        fuzz::check(reply.width >= 1 && reply.width <= 4096 && reply.height >= 1 && reply.height <= 4096 &&
                        size == fmt::format("{}x{}", reply.width, reply.height),
                    "a banner size is its key, sides from 1 to 4096");
        fuzz::check(isStatus(reply.status), "a bid reply's status is an HTTP status");
        for (const devserver::SeatConfig& seat : reply.seatbid)
            for (const devserver::BidConfig& bid : seat.bid)
                fuzz::check(isPrice(bid.price) && isPrintable(bid.label, 40) && bid.attr.is_array(),
                            "a bid has a price of at least 0, a label the font draws and a list of attributes");
    }
}

void checkNativeNetwork(const devserver::NativeNetworkConfig& config) {
    for (const auto& [id, unit] : config.adUnits) {
        fuzz::check(isAdUnitId(id), "ad unit ids go unescaped into addresses");
        fuzz::check(unit.images.size() <= devserver::kMaxNativeImages, "an ad has at most its main image assets");
        for (const devserver::NativeImageConfig& image : unit.images)
            fuzz::check(image.width >= 1 && image.width <= devserver::kMaxNativeImageSide && image.height >= 1 &&
                            image.height <= devserver::kMaxNativeImageSide && isPrintable(image.label, 40),
                        "a main image has sides within the limit and a label the font draws");
        fuzz::check(unit.icon.size >= devserver::kMinNativeIconSize &&
                        unit.icon.size <= devserver::kMaxNativeIconSize && isPrintable(unit.icon.label, 4),
                    "an icon has a size within the limits and a short label");
        // The price and the checks above apply to a unit with noFill as well; only the headline
        // and link are excused.
        fuzz::check(isPrice(unit.price), "a unit's price is at least 0");
        fuzz::check(isAddress(unit.privacy), "the AdChoices address is a web address");
        // size() counts bytes and a UTF-8 character takes at most 4, so the factor leaves room for
        // kMaxHeadlineLength characters of any script.
        if (!unit.noFill)
            fuzz::check(!unit.headline.empty() && unit.headline.size() <= 4 * devserver::kMaxHeadlineLength &&
                            isAddress(unit.link),
                        "an ad that fills has a headline and a link");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static because libFuzzer calls this function again and again in one process, and one folder
    // serves all the inputs.
    static fuzz::ScratchFolder folder;
    const auto file = folder.write("config.json", fuzz::asText(data, size));
    // ConfigError is the one expected failure: the file was refused, and there is no configuration
    // to check. Any other exception leaves the function and ends the run as a crash.
    try {
        const devserver::ServerConfig config = devserver::ServerConfig::load(file);
        checkAdService(config.adService);
        checkBidder(config.bidder);
        checkNativeNetwork(config.nativeNetwork);
    } catch (const devserver::ConfigError&) {
    }
    // Refused files return 0 as well, so libFuzzer may keep them in its corpus; -1 would shut them
    // out.
    return 0;
}
