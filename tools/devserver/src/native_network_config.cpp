/*
 * Turns the "nativeNetwork" section of the configuration into a checked NativeNetworkConfig. The
 * JSON is first read into private entry structs, whose fields() tables tell the reader which
 * members to take. Conversion functions then check the values and move them into the public
 * config. They are handed the dotted path of what they convert, so that a ConfigError names the
 * key at fault. The first failed check throws, so a caller gets a whole config or none.
 */
#include "tools/devserver/native_network_config.hpp"

#include "tools/devserver/route_module.hpp"

#include "openrtb.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace devserver {

namespace {

namespace json = engine::json;

constexpr std::size_t kMaxLabel = 40;
constexpr std::size_t kMaxIconLabel = 4;

// Taking an unsigned char matters where char is signed: a UTF-8 byte of 0x80 or more would compare
// as negative there, and so as below 0x20.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Characters of UTF-8 text (the JSON reader has already checked the encoding).
std::size_t characters(std::string_view text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is 0xC3 0xA9, of
    // which only 0xC3 counts, giving 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// Ad unit ids appear unescaped in the network's paths and queries.
bool isAdUnitId(std::string_view id) {
    // Explicit ASCII ranges keep the locale out of the decision. As only ASCII passes, the size in
    // bytes is also the number of characters.
    return !id.empty() && id.size() <= kMaxAdUnitIdLength && std::all_of(id.begin(), id.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
               c == '-' || c == '_' || c == '.' || c == '~';
    });
}

// An http or https address with a host, without spaces or control characters.
bool isWebUrl(std::string_view url) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (url.substr(0, scheme.size()) == scheme) {
            const std::string_view rest = url.substr(scheme.size());
            const bool clean = std::none_of(
                rest.begin(), rest.end(), [](char c) { return c == ' ' || isControl(static_cast<unsigned char>(c)); });
            return clean && !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
        }
    }
    return false;
}

struct ImageEntry {
    int width = 0;
    int height = 0;
    // Left empty when the member is absent, so that imageConfig can keep the default of
    // NativeImageConfig.
    std::optional<Colour> background;
    std::optional<PrintableText<kMaxLabel>> label;

    static constexpr auto fields() {
        return std::tuple{json::requiredField("width", &ImageEntry::width),
                          json::requiredField("height", &ImageEntry::height),
                          json::field("background", &ImageEntry::background), json::field("label", &ImageEntry::label)};
    }
};

struct IconEntry {
    std::optional<int> size;
    std::optional<Colour> background;
    std::optional<PrintableText<kMaxIconLabel>> label;

    static constexpr auto fields() {
        return std::tuple{json::field("size", &IconEntry::size), json::field("background", &IconEntry::background),
                          json::field("label", &IconEntry::label)};
    }
};

// The main images, refused by their number before any is read.
struct ImageList {
    std::vector<ImageEntry> entries;
};

}  // namespace

}  // namespace devserver

// The specialization has to be declared before anything makes the reader instantiate
// Codec<ImageList>, so it stands ahead of AdUnitEntry, which holds one. It belongs to
// engine::json, hence the break in the devserver namespace.
template <>
struct engine::json::Codec<devserver::ImageList> {
    static constexpr bool readable = true;
    [[nodiscard]] static bool read(const Value& json, devserver::ImageList& out, const FieldPath& path) {
        // Only an array is measured here. Any other kind of value goes on to the vector's codec,
        // which judges its form.
        if (json.is_array() && json.size() > devserver::kMaxNativeImages) {
            return detail::invalid(path, fmt::format("must hold 0 to {} images", devserver::kMaxNativeImages));
        }
        return Codec<std::vector<devserver::ImageEntry>>::read(json, out.entries, path);
    }
};

namespace devserver {

namespace {

// Headline and link are needed only by a unit that fills, which the field table can't express.
// They are therefore optional here, and adUnitConfig decides once noFill is known.
struct AdUnitEntry {
    bool noFill = false;
    std::optional<std::string> headline;
    ImageList images;
    std::optional<IconEntry> icon;
    std::optional<std::string> sponsoredBy;
    std::optional<NonNegativeNumber> price;
    std::vector<std::string> adomain;
    std::vector<std::string> cat;
    std::optional<std::string> link;
    std::optional<std::string> privacy;

    static constexpr auto fields() {
        using R = AdUnitEntry;
        return std::tuple{json::field("noFill", &R::noFill),
                          json::field("headline", &R::headline),
                          json::field("images", &R::images),
                          json::field("icon", &R::icon),
                          json::field("sponsoredBy", &R::sponsoredBy),
                          json::field("price", &R::price),
                          json::field("adomain", &R::adomain),
                          json::field("cat", &R::cat),
                          json::field("link", &R::link),
                          json::field("privacy", &R::privacy)};
    }
};

struct NetworkEntry {
    std::optional<std::string> seat;
    std::map<std::string, AdUnitEntry> adUnits;
    // Kept as raw JSON so that checkedRates can judge both code and value and name the currency in
    // its own message.
    std::map<std::string, json::RawValue> rates;

    static constexpr auto fields() {
        return std::tuple{json::field("seat", &NetworkEntry::seat), json::field("adUnits", &NetworkEntry::adUnits),
                          json::field("rates", &NetworkEntry::rates)};
    }
};

void requirePresent(bool present, const std::string& path) {
    if (!present) {
        throw ConfigError(fmt::format("config: {} is missing", path));
    }
}

// Returns the text, or an empty one when an optional text is absent. A required text that is
// absent is reported as missing, while one that is present but empty gets the length message.
std::string adText(const std::optional<std::string>& given, const std::string& path, std::size_t maxLength,
                   bool required) {
    if (required) {
        requirePresent(given.has_value(), path);
    }
    std::string text = given.value_or("");
    const bool clean =
        std::none_of(text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
    // The limit is in characters, not bytes: with a maxLength of 40, forty "é" pass although they
    // take 80 bytes.
    if (!clean || characters(text) > maxLength || (required && text.empty())) {
        throw ConfigError(fmt::format("config: {} must be {} to {} characters without control characters", path,
                                      required ? 1 : 0, maxLength));
    }
    return text;
}

std::string url(const std::optional<std::string>& given, const std::string& path, std::string fallback, bool required) {
    if (!given) {
        if (required) {
            // With false this always throws, so the fallback is returned only for an address that
            // may be left out.
            requirePresent(false, path);
        }
        return fallback;
    }
    // The address the server will have is unknown until it listens; any port checks the same.
    const ServerAddress placeholder;
    if (!isWebUrl(placeholder.expand(*given))) {
        throw ConfigError(
            fmt::format("config: {} must be an http:// or https:// address (\"{}\" for this server), not \"{}\"", path,
                        kBaseUrlMacro, *given));
    }
    // The expansion served only the check. The text is returned with its macro in place, to be
    // expanded once the real address is known.
    return *given;
}

// Both bounds are allowed values. Returning the number lets callers check and assign in one
// expression.
int side(int given, const std::string& path, int min, int max) {
    if (given < min || given > max) {
        throw ConfigError(fmt::format("config: {} must be from {} to {} pixels, not {}", path, min, max, given));
    }
    return given;
}

NativeImageConfig imageConfig(ImageEntry entry, const std::string& where) {
    NativeImageConfig image;
    image.width = side(entry.width, where + ".width", 1, kMaxNativeImageSide);
    image.height = side(entry.height, where + ".height", 1, kMaxNativeImageSide);
    if (entry.background) {
        image.background = entry.background->rgb;
    }
    if (entry.label) {
        image.label = std::move(entry.label->text);
    }
    return image;
}

NativeIconConfig iconConfig(IconEntry entry, const std::string& where) {
    NativeIconConfig icon;
    // An absent size falls back to the default of NativeIconConfig, which passes through the same
    // range check. That default must stay within the limits, or every icon without a size would be
    // refused.
    icon.size = side(entry.size.value_or(icon.size), where + ".size", kMinNativeIconSize, kMaxNativeIconSize);
    if (entry.background) {
        icon.background = entry.background->rgb;
    }
    if (entry.label) {
        icon.label = std::move(entry.label->text);
    }
    return icon;
}

// A unit with "noFill": true needs nothing else; what it has is still checked.
NativeAdUnitConfig adUnitConfig(AdUnitEntry entry, const std::string& where) {
    NativeAdUnitConfig unit;
    unit.noFill = entry.noFill;
    // Governs the headline and the link only; the other members may be absent from a filling unit
    // too.
    const bool required = !unit.noFill;
    unit.headline = adText(entry.headline, where + ".headline", kMaxHeadlineLength, required);
    // An ad may have no main image at all.
    for (std::size_t i = 0; i < entry.images.entries.size(); ++i) {
        unit.images.push_back(imageConfig(std::move(entry.images.entries[i]), fmt::format("{}.images[{}]", where, i)));
    }
    if (entry.icon) {
        unit.icon = iconConfig(std::move(*entry.icon), where + ".icon");
    }
    // Absent, this becomes an empty text.
    unit.sponsoredBy = adText(entry.sponsoredBy, where + ".sponsoredBy", kMaxSponsoredByLength, false);
    if (entry.price) {
        unit.price = entry.price->value;
    }
    unit.adomain = std::move(entry.adomain);
    unit.cat = std::move(entry.cat);
    // The empty fallback is reached only by a noFill unit; for any other, url() throws when the
    // link is absent.
    unit.link = url(entry.link, where + ".link", "", required);
    // The unit's own default is passed by value as the fallback, so an absent privacy address
    // leaves it unchanged.
    unit.privacy = url(entry.privacy, where + ".privacy", unit.privacy, false);
    return unit;
}

}  // namespace

NativeNetworkConfig NativeNetworkConfig::fromJson(const ordered_json& section) {
    NetworkEntry entry = readConfig<NetworkEntry>(section, "nativeNetwork");
    NativeNetworkConfig config;
    if (entry.seat) {
        config.seat = std::move(*entry.seat);
    }
    // Rates are checked before the ad units, so when both are at fault the error names the rate.
    config.rates = openrtb::checkedRates(entry.rates, "nativeNetwork.rates");
    for (auto& [id, unit] : entry.adUnits) {
        // Built before the id is checked because the message for a bad id quotes this path too.
        const std::string where = fmt::format("nativeNetwork.adUnits.{}", id);
        if (!isAdUnitId(id)) {
            throw ConfigError(
                fmt::format("config: {} is not an ad unit id: 1 to {} letters, digits, '-', '_', '.' or '~'", where,
                            kMaxAdUnitIdLength));
        }
        config.adUnits.emplace(id, adUnitConfig(std::move(unit), where));
    }
    return config;
}

}  // namespace devserver
