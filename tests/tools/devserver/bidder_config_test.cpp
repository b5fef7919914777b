/*
 * Checks how the bidder's JSON section becomes a BidderConfig, and which sections are refused. The
 * accepting tests parse small literals, pass them to BidderConfig::fromJson and compare the fields
 * that come back, which pins the defaults and the number conversions. The refusing test feeds a
 * table of bad sections to configErrorOf and compares the error's text, because the message has to
 * name the full path of the key at fault.
 */
#include "tools/devserver/bidder_config.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config_error_of.hpp"

namespace {

using devserver::BidderConfig;
using devserver::ordered_json;
using devservertest::configErrorOf;

// Missing names are derived from position: the unnamed seat at index 0 becomes "seat-0", its
// unnamed bid 0 becomes "seat-0-bid-0", and the missing crid is that id plus "-creative". A name
// that is given stands as written. Width and height come from the size's key, so "728x90" gives
// 728 and 90.
TEST(BidderConfig, DefaultsFillWhatIsNotGiven) {
    const BidderConfig config = BidderConfig::fromJson(
        ordered_json::parse(R"({"sizes": {"728x90": {"seatbid": [{"bid": [{}, {"id": "b"}]}, {"seat": "s"}]}}})"));
    const auto& size = config.sizes.at("728x90");
    EXPECT_EQ(size.width, 728);
    EXPECT_EQ(size.height, 90);
    EXPECT_EQ(size.status, 200);
    EXPECT_EQ(size.bidid, "response-728x90");
    ASSERT_EQ(size.seatbid.size(), 2u);
    EXPECT_EQ(size.seatbid[0].seat, "seat-0");
    EXPECT_EQ(size.seatbid[1].seat, "s");
    EXPECT_TRUE(size.seatbid[1].bid.empty());
    const auto& bid = size.seatbid[0].bid[0];
    EXPECT_EQ(bid.id, "seat-0-bid-0");
    EXPECT_EQ(bid.crid, "seat-0-bid-0-creative");
    EXPECT_EQ(size.seatbid[0].bid[1].id, "b");
    EXPECT_EQ(bid.price, 1.0);
    EXPECT_EQ(bid.label, "DEMO AD");
    EXPECT_TRUE(bid.cat.empty());
    // attr is compared as JSON, so an absent attr has to give an empty array and not null.
    EXPECT_EQ(bid.attr, ordered_json::array());
    EXPECT_TRUE(BidderConfig::fromJson(ordered_json::object()).sizes.empty());
    EXPECT_TRUE(BidderConfig::fromJson(ordered_json::object()).rates.empty());
}

TEST(BidderConfig, ReadsTheCurrencyRates) {
    const BidderConfig config = BidderConfig::fromJson(ordered_json::parse(R"({"rates": {"EUR": 0.5, "GBP": 2}})"));
    // The expected map needs the same std::less<> comparator as config.rates, because operator==
    // takes two maps of one type. GBP is written as the integer 2 and must still arrive as 2.0.
    EXPECT_EQ(config.rates, (std::map<std::string, double, std::less<>>{{"EUR", 0.5}, {"GBP", 2.0}}));
}

TEST(BidderConfig, ReadsTheColourAsHex) {
    const BidderConfig config = BidderConfig::fromJson(
        ordered_json::parse(R"({"sizes": {"1x1": {"seatbid": [{"bid": [{"background": "#0aFf80", "price": 2}]}]}}})"));
    const auto& bid = config.sizes.at("1x1").seatbid[0].bid[0];
    // Hex digits count in either case, two for each channel: "#0aFf80" gives 0x0a, 0xff, 0x80.
    EXPECT_EQ(bid.background, (std::array<std::uint8_t, 3>{0x0a, 0xff, 0x80}));
    EXPECT_EQ(bid.price, 2.0);
}

TEST(BidderConfig, RefusesWhatItCannotServeNamingTheKey) {
    // Each pair is a section and the start of the message it must cause. The text may stop before
    // the message ends, which leaves the tail open.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"size": {}})", "config: bidder.size is not a known key (known: sizes, rates)"},
        {R"({"sizes": {"728x90": {"cur": "USD"}}})", "config: bidder.sizes.728x90.cur is not a known key"},
        {R"({"sizes": {"728x90": {"seatbid": [{"bid": [{"crid": ""}]}]}}})",
         "config: bidder.sizes.728x90.seatbid[0].bid[0] needs a non-empty \"id\" and \"crid\""},
        {R"({"sizes": {"728x90": {"seatbid": [{"bid": [{"id": ""}]}]}}})",
         "config: bidder.sizes.728x90.seatbid[0].bid[0] needs a non-empty"},
        {R"({"rates": []})", "config: bidder.rates expected object, got array"},
        {R"({"rates": {"eur": 0.9}})", "config: bidder.rates.eur is not a currency code"},
        {R"({"rates": {"EURO": 0.9}})", "config: bidder.rates.EURO is not a currency code"},
        {R"({"rates": {"USD": 1}})", "config: bidder.rates.USD is not a currency code of three capital letters other"},
        {R"({"rates": {"EUR": 0}})", "config: bidder.rates.EUR must be a positive number of EUR per USD"},
        {R"({"rates": {"EUR": -1}})", "config: bidder.rates.EUR must be a positive number"},
        {R"({"rates": {"EUR": "0.9"}})", "config: bidder.rates.EUR must be a positive number"},
        {R"({"sizes": {"728X90": {}}})", "config: bidder.sizes.728X90 is not a banner size WIDTHxHEIGHT"},
        {R"({"sizes": {"0x90": {}}})", "config: bidder.sizes.0x90 is not a banner size"},
        {R"({"sizes": {"5000x90": {}}})", "config: bidder.sizes.5000x90 is not a banner size"},
        {R"({"sizes": {"728x90": {"status": 99}}})", "config: bidder.sizes.728x90.status must be an HTTP status"},
        {R"({"sizes": {"728x90": {"seatbid": {}}}})", "config: bidder.sizes.728x90.seatbid expected array, got object"},
        {R"({"sizes": {"728x90": {"seatbid": [{"bids": []}]}}})",
         "config: bidder.sizes.728x90.seatbid[0].bids is not a known key"},
        {R"({"sizes": {"728x90": {"seatbid": [{"bid": [{"price": "1"}]}]}}})",
         "config: bidder.sizes.728x90.seatbid[0].bid[0].price must be a number of at least 0"},
        {R"({"sizes": {"728x90": {"seatbid": [{"bid": [{"price": -1}]}]}}})",
         "config: bidder.sizes.728x90.seatbid[0].bid[0].price must be a number of at least 0"},
        {R"({"sizes": {"728x90": {"seatbid": [{"bid": [{"background": "blue"}]}]}}})",
         "config: bidder.sizes.728x90.seatbid[0].bid[0].background must be a colour \"#RRGGBB\""},
        {R"({"sizes": {"728x90": {"seatbid": [{"bid": [{"label": "line\nbreak"}]}]}}})",
         "config: bidder.sizes.728x90.seatbid[0].bid[0].label must be at most 40 printable ASCII characters"},
        {R"({"sizes": {"728x90": {"seatbid": [{"bid": [{"adm": "<img>"}]}]}}})",
         "config: bidder.sizes.728x90.seatbid[0].bid[0].adm is not a known key"},
        {R"({"sizes": {"728x90": {"seatbid": [{"bid": [{"cat": [1]}]}]}}})",
         "config: bidder.sizes.728x90.seatbid[0].bid[0].cat[0] expected string, got number 1"},
    };
    for (const auto& [section, expected] : cases) {
        const std::string error = configErrorOf<BidderConfig>(section);
        // rfind with position 0 can only match at the very start, so this is a prefix test. A
        // section that gives no message fails too, since rfind then returns npos.
        EXPECT_EQ(error.rfind(expected, 0), 0u) << section << "\n -> " << error;
    }
}

}  // namespace
