/*
 * Feeds JSON sections to NativeNetworkConfig::fromJson and checks what comes out: the defaults, a
 * section using the full set of keys, and the error for each kind of bad input. Most sections come
 * from withUnit, which starts from a valid ad unit, so that a case spells out only the key it is
 * about. Accepted sections are checked field by field, while refused ones go through configErrorOf
 * and are compared by the start of their message.
 */
#include "tools/devserver/native_network_config.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config_error_of.hpp"

namespace {

using devserver::NativeNetworkConfig;
using devserver::ordered_json;
using devservertest::configErrorOf;

// A section with one ad unit "u": a complete one, with `unit`'s keys over it.
std::string withUnit(const std::string& unit) {
    ordered_json complete = ordered_json::parse(
        R"({"headline": "Headline", "link": "https://example.com/", "images": [{"width": 10, "height": 10}]})");
    // Replaces whole top-level values and doesn't merge into them: {"images": []} drops the
    // complete unit's image rather than adding to it. A null is stored as null and doesn't remove
    // the key.
    complete.update(ordered_json::parse(unit));
    // The nested braces make objects, because each inner list is a pair starting with a string:
    // {"adUnits": {"u": ...}}.
    return ordered_json{{"adUnits", {{"u", complete}}}}.dump();
}

TEST(NativeNetworkConfig, DefaultsFillWhatIsNotGiven) {
    // An empty override leaves just headline, link and one image with its size, so the other
    // values checked below are defaults.
    const NativeNetworkConfig config = NativeNetworkConfig::fromJson(ordered_json::parse(withUnit("{}")));
    EXPECT_EQ(config.seat, "native-network");
    const auto& unit = config.adUnits.at("u");
    EXPECT_FALSE(unit.noFill);
    EXPECT_EQ(unit.headline, "Headline");
    EXPECT_EQ(unit.sponsoredBy, "");
    EXPECT_EQ(unit.price, 1.0);
    EXPECT_EQ(unit.link, "https://example.com/");
    EXPECT_EQ(unit.privacy, devserver::kDefaultPrivacyUrl);
    EXPECT_TRUE(unit.adomain.empty());
    EXPECT_TRUE(unit.cat.empty());
    EXPECT_TRUE(config.rates.empty());
    ASSERT_EQ(unit.images.size(), 1u);
    EXPECT_EQ(unit.images[0].label, "NATIVE AD");
    // The same colour as "#1f5fbf" in a configuration.
    EXPECT_EQ(unit.images[0].background, (std::array<std::uint8_t, 3>{0x1f, 0x5f, 0xbf}));
    EXPECT_EQ(unit.icon.size, 64);
    EXPECT_EQ(unit.icon.label, "AD");
    // An empty section is valid and simply has no ad units.
    EXPECT_TRUE(NativeNetworkConfig::fromJson(ordered_json::object()).adUnits.empty());
    // An ad without main images.
    for (const char* images : {R"({"images": []})", R"({"images": null})"}) {
        auto section = ordered_json::parse(withUnit(images));
        // The null only marks the case where the key is absent: withUnit can't leave a key out, so
        // it is erased here. An absent list and an empty one must both give no images.
        if (section["adUnits"]["u"]["images"].is_null()) section["adUnits"]["u"].erase("images");
        EXPECT_TRUE(NativeNetworkConfig::fromJson(section).adUnits.at("u").images.empty()) << images;
    }
}

TEST(NativeNetworkConfig, ReadsEveryKey) {
    const NativeNetworkConfig config = NativeNetworkConfig::fromJson(ordered_json::parse(R"({"seat": "s",
        "rates": {"EUR": 0.5},
        "adUnits": {"a.b_c~d-1": {"headline": "Reifen \u00fcber alles", "sponsoredBy": "Example",
            "price": 2.5, "adomain": ["example.com"], "cat": ["IAB2", "IAB3"], "link": "{BASE_URL}/landing", "privacy": "http://example.com/p",
            "images": [{"width": 2048, "height": 1, "background": "#0aFf80", "label": "ONE"},
                       {"width": 1, "height": 2048}, {"width": 5, "height": 6}],
            "icon": {"size": 512, "background": "#000000", "label": "XY"}},
          "off": {"noFill": true}}})"));
    EXPECT_EQ(config.seat, "s");
    const auto& unit = config.adUnits.at("a.b_c~d-1");
    // Here the compiler decodes the escape, so this compares the parser's result with the same
    // text built another way.
    EXPECT_EQ(unit.headline, "Reifen \u00fcber alles");
    EXPECT_EQ(unit.price, 2.5);
    EXPECT_EQ(unit.adomain, std::vector<std::string>{"example.com"});
    EXPECT_EQ(unit.cat, (std::vector<std::string>{"IAB2", "IAB3"}));
    EXPECT_EQ(config.rates.at("EUR"), 0.5);
    EXPECT_EQ(unit.link, "{BASE_URL}/landing");  // expanded when served
    EXPECT_EQ(unit.privacy, "http://example.com/p");
    ASSERT_EQ(unit.images.size(), 3u);
    EXPECT_EQ(unit.images[0].width, 2048);
    // Hex digits may mix cases: "#0aFf80" splits into 0a, Ff and 80.
    EXPECT_EQ(unit.images[0].background, (std::array<std::uint8_t, 3>{0x0a, 0xff, 0x80}));
    EXPECT_EQ(unit.images[1].height, 2048);
    EXPECT_EQ(unit.icon.size, 512);
    EXPECT_EQ(unit.icon.label, "XY");
    // A unit marked noFill loads without the headline and link that other units must have.
    EXPECT_TRUE(config.adUnits.at("off").noFill);
    EXPECT_TRUE(config.adUnits.at("off").images.empty());
}

TEST(NativeNetworkConfig, RefusesWhatItCannotServeNamingTheKey) {
    const std::string unit = "config: nativeNetwork.adUnits.u";
    // Each pair is a section and the start of its error. Lengths and sizes are tried just outside
    // their limits: a headline of 91 characters against 90, a side of 2049 pixels against 2048,
    // icons of 15 and 513 against 16 to 512. Some cases also fix which error wins: four empty
    // images are refused for their number, not for a missing width, and a unit with nothing in it
    // is told about its headline first. Key names are case-sensitive, so "nofill" is unknown.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"units": {}})", "config: nativeNetwork.units is not a known key (known: seat, adUnits, rates)"},
        {R"({"rates": {"gbp": 0.8}})", "config: nativeNetwork.rates.gbp is not a currency code"},
        {withUnit(R"({"adomain": "example.com"})"), unit + ".adomain expected array, got string"},
        {withUnit(R"({"cat": [1]})"), unit + ".cat[0] expected string, got number 1"},
        {R"({"adUnits": []})", "config: nativeNetwork.adUnits expected object, got array"},
        {R"({"adUnits": {"a/b": {"noFill": true}}})", "config: nativeNetwork.adUnits.a/b is not an ad unit id"},
        {R"({"adUnits": {"": {"noFill": true}}})", "config: nativeNetwork.adUnits. is not an ad unit id"},
        {ordered_json{{"adUnits", {{std::string(101, 'a'), {{"noFill", true}}}}}}.dump(),
         "config: nativeNetwork.adUnits." + std::string(101, 'a') + " is not an ad unit id"},
        {R"({"adUnits": {"u": {}}})", unit + ".headline is missing"},
        {R"({"adUnits": {"u": {"noFill": "yes"}}})", unit + ".noFill expected boolean, got string"},
        {withUnit(R"({"nofill": true})"), unit + ".nofill is not a known key"},
        {withUnit(R"({"headline": ""})"), unit + ".headline must be 1 to 90 characters"},
        {withUnit(R"({"headline": "two\nlines"})"), unit + ".headline must be 1 to 90 characters"},
        {withUnit(ordered_json{{"headline", std::string(91, 'h')}}.dump()), unit + ".headline must be 1 to 90"},
        {withUnit(R"({"sponsoredBy": 7})"), unit + ".sponsoredBy expected string, got number 7"},
        {withUnit(ordered_json{{"sponsoredBy", std::string(41, 's')}}.dump()), unit + ".sponsoredBy must be 0 to 40"},
        {withUnit(R"({"price": -0.5})"), unit + ".price must be a number of at least 0"},
        {withUnit(R"({"price": "1.5"})"), unit + ".price must be a number of at least 0"},
        {withUnit(R"({"link": "ftp://example.com/"})"), unit + ".link must be an http:// or https:// address"},
        {withUnit(R"({"link": "https://"})"), unit + ".link must be an http:// or https:// address"},
        {withUnit(R"({"link": "https://example.com/a b"})"), unit + ".link must be an http:// or https:// address"},
        {withUnit(R"({"link": ""})"), unit + ".link must be an http:// or https:// address"},
        {withUnit(R"({"privacy": "mailto:someone@example.com"})"), unit + ".privacy must be an http:// or https://"},
        {R"({"adUnits": {"u": {"headline": "h", "images": [{"width": 1, "height": 1}]}}})", unit + ".link is missing"},
        {withUnit(R"({"images": {}})"), unit + ".images expected array, got object"},
        {withUnit(R"({"images": [{}, {}, {}, {}]})"), unit + ".images must hold 0 to 3 images"},
        {withUnit(R"({"images": [{"height": 10}]})"), unit + ".images[0].width is missing"},
        {withUnit(R"({"images": [{"width": 10, "height": 2049}]})"),
         unit + ".images[0].height must be from 1 to 2048 pixels, not 2049"},
        {withUnit(R"({"images": [{"width": 0, "height": 10}]})"), unit + ".images[0].width must be from 1 to 2048"},
        {withUnit(R"({"images": [{"width": 10, "height": 10, "colour": "#000000"}]})"),
         unit + ".images[0].colour is not a known key (known: width, height, background, label)"},
        {withUnit(R"({"images": [{"width": 10, "height": 10, "background": "red"}]})"),
         unit + ".images[0].background must be a colour \"#RRGGBB\""},
        {withUnit(R"({"images": [{"width": 10, "height": 10, "label": "\u00e9"}]})"),
         unit + ".images[0].label must be at most 40 printable ASCII characters"},
        {withUnit(R"({"icon": "T"})"), unit + ".icon expected object, got string"},
        {withUnit(R"({"icon": {"size": 15}})"), unit + ".icon.size must be from 16 to 512 pixels, not 15"},
        {withUnit(R"({"icon": {"size": 513}})"), unit + ".icon.size must be from 16 to 512 pixels"},
        {withUnit(R"({"icon": {"label": "ABCDE"}})"), unit + ".icon.label must be at most 4 printable ASCII"},
        // A no-fill unit needs nothing else, but what it has must be right.
        {R"({"adUnits": {"u": {"noFill": true, "images": [{"width": 5000, "height": 1}]}}})",
         unit + ".images[0].width must be from 1 to 2048"},
    };
    for (const auto& [section, expected] : cases) {
        const std::string error = configErrorOf<NativeNetworkConfig>(section);
        // rfind from position 0 can match only at the start, so 0 means the message begins with
        // the expected text, which may therefore stop early, as in "must be 1 to 90". EXPECT lets
        // the remaining cases run after a mismatch, and the printed section tells which one
        // failed.
        EXPECT_EQ(error.rfind(expected, 0), 0u) << section << "\n -> " << error;
    }
}

}  // namespace
