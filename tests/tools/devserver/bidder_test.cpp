/*
 * Runs the Bidder behind a real DevServer and talks to it over HTTP, from the auction to the
 * creative, the win notice, the pixel and the report. The auction tests post a bid request, read
 * seats, ids and addresses out of the JSON reply, and in places fetch those addresses from the
 * same server. The parameterised suites share one fixture and one configuration, so their expected
 * values are worked out from the prices, seats and rates in kBidderConfig. The last test loads the
 * example configuration instead and follows the endpoint that the ad service hands out.
 */
#include "tools/devserver/bidder.hpp"
#include "tools/devserver/ad_service.hpp"
#include "tools/devserver/config_file.hpp"
#include "tools/devserver/dev_server.hpp"

#include "engine/http/image.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using devserver::ordered_json;

// Expected values further down depend on these numbers. A EUR rate of 0.5 means 0.5 EUR per USD,
// so a bid of 1.5 USD costs 0.75 EUR. 728x90 has two seats with bids at 1.5, 0.5 and 3; 300x250
// answers with 202 in place of the default 200; 320x50 is a known size without seats, which must
// lead to no bid.
const char* const kBidderConfig = R"({
  "rates": {"EUR": 0.5},
  "sizes": {
    "728x90": {
      "bidid": "response-1",
      "seatbid": [
        {"seat": "seat-a", "bid": [
          {"id": "bid-a1", "adid": "ad-a1", "cat": ["IAB2"], "attr": [1, 6], "adomain": ["example.com"],
           "cid": "campaign-a", "crid": "creative-a1", "price": 1.5, "label": "FIRST", "background": "#102030"},
          {"id": "bid-a2", "price": 0.5}
        ]},
        {"seat": "seat-b", "bid": [{"id": "bid-b1", "price": 3}]}
      ]
    },
    "300x250": {"status": 202, "seatbid": [{"seat": "seat-c", "bid": [{"id": "bid-c1"}]}]},
    "320x50": {"seatbid": []}
  }
})";

// Builds a request with the single impression "slot-1" for a banner of the given sides. Its floor
// of 0.12 USD lies under the lowest configured price, 0.5, so it filters out no bid.
ordered_json bannerBidRequest(int width, int height) {
    ordered_json request = ordered_json::parse(R"({"id": "device-1",
        "imp": [{"id": "slot-1", "banner": {}, "bidfloor": 0.12, "bidfloorcur": "USD"}],
        "app": {"bundle": "com.example.racer"}, "device": {"ua": "TestAgent/1.0", "ip": "198.51.100.4", "os": "Linux"}})");
    request["imp"][0]["banner"] = {{"w", width}, {"h", height}};
    return request;
}

// The src values of the img elements of markup that the bidder wrote (double-quoted, in order).
std::vector<std::string> imageSources(const std::string& adm) {
    std::vector<std::string> sources;
    const std::string opening = "<img src=\"";
    // Each search resumes at the src value just read, past the opening text, so the same tag is
    // not found twice and the loop ends when find gives npos.
    for (std::size_t at = adm.find(opening); at != std::string::npos; at = adm.find(opening, at)) {
        at += opening.size();
        // The length is the closing quote's position minus the start of the value. A quote inside
        // an address must therefore be escaped, or the value would be cut short.
        sources.push_back(adm.substr(at, adm.find('"', at) - at));
    }
    return sources;
}

// The configured id a bid's id starts with: all before its last "-NUMBER".
std::string configuredId(const ordered_json& bid) {
    const std::string id = bid["id"];
    // "bid-a1-7" gives "bid-a1": rfind takes the last dash, so the dashes inside the configured id
    // survive.
    return id.substr(0, id.rfind('-'));
}

// "SEAT:CONFIGURED-ID" of every bid of a response, in order; empty for no body.
std::vector<std::string> seatsAndBids(const std::string& body) {
    std::vector<std::string> bids;
    // A 204 has no body, and parsing an empty string would throw.
    if (body.empty()) return bids;
    const auto parsed = ordered_json::parse(body);
    for (const auto& seat : parsed["seatbid"]) {
        for (const auto& bid : seat["bid"]) bids.push_back(seat["seat"].get<std::string>() + ":" + configuredId(bid));
    }
    return bids;
}

// The path and query of an address on the server; empty when it points elsewhere.
std::string onServer(const std::string& url, const devserver::DevServer& server) {
    // The slash belongs to the prefix so that a server on port 80 does not match an address on
    // port 8080. substr starts one character before the prefix ends, so the result keeps that
    // slash and can go straight to Get.
    const std::string base = server.baseUrl() + "/";
    return url.rfind(base, 0) == 0 ? url.substr(base.size() - 1) : std::string();
}

// GoogleTest builds a new fixture for each test, so every test gets its own server with an empty
// log and counters at zero. That is why tests can assert exact request counts.
class BidderTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.mount(
            std::make_unique<devserver::Bidder>(devserver::BidderConfig::fromJson(ordered_json::parse(kBidderConfig))));
        // The bidder is mounted before the server starts, and the port is asked for only
        // afterwards, because the client has to be given the port that the running server listens
        // on.
        server_.start();
        client_ = std::make_unique<httplib::Client>(devserver::DevServer::kHost, server_.port());
    }

    // The result tests false when the exchange itself failed, and only otherwise holds a response
    // to read. An HTTP error status such as 400 is still a response.
    httplib::Result auction(const std::string& body) {
        return client_->Post(devserver::kAuctionPath, body, "application/json");
    }

    // Posts the body and expects a 400 whose message holds `reason`.
    void expectRefused(const std::string& body, const std::string& reason) {
        const auto reply = auction(body);
        // ASSERT_TRUE leaves only this helper and not the calling test, so the cases after a
        // failed one still run. The body is streamed into each check to tell which case it was.
        ASSERT_TRUE(reply) << body;
        EXPECT_EQ(reply->status, 400) << body;
        const auto error = ordered_json::parse(reply->body);
        EXPECT_EQ(error["success"], false);
        EXPECT_NE(error["message"].get<std::string>().find(reason), std::string::npos)
            << body << " -> " << error["message"];
    }

    // Declared before client_ and so destroyed after it: the client is gone before the server is.
    devserver::DevServer server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(BidderTest, AConfiguredSizeGetsTheConfiguredSeatsAndBids) {
    const auto reply = auction(bannerBidRequest(728, 90).dump());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json");
    const auto body = ordered_json::parse(reply->body);
    EXPECT_EQ(body["id"], "device-1");
    EXPECT_EQ(body["bidid"], "response-1");
    EXPECT_EQ(body["cur"], "USD");
    ASSERT_EQ(body["seatbid"].size(), 2u);
    EXPECT_EQ(body["seatbid"][0]["seat"], "seat-a");
    EXPECT_EQ(body["seatbid"][1]["seat"], "seat-b");
    ASSERT_EQ(body["seatbid"][0]["bid"].size(), 2u);
    ASSERT_EQ(body["seatbid"][1]["bid"].size(), 1u);
    EXPECT_EQ(configuredId(body["seatbid"][1]["bid"][0]), "bid-b1");
    EXPECT_EQ(body["seatbid"][1]["bid"][0]["price"], 3.0);

    const ordered_json& bid = body["seatbid"][0]["bid"][0];
    EXPECT_EQ(configuredId(bid), "bid-a1");
    // The id ends in a number that the bidder picks, so the expected addresses are built from the
    // id in the reply and not from a literal.
    const std::string id = bid["id"];
    EXPECT_EQ(bid["adid"], "ad-a1");
    EXPECT_EQ(bid["cat"], ordered_json::parse(R"(["IAB2"])"));
    EXPECT_EQ(bid["attr"], ordered_json::parse("[1, 6]"));
    EXPECT_EQ(bid["adomain"], ordered_json::parse(R"(["example.com"])"));
    EXPECT_EQ(bid["cid"], "campaign-a");
    EXPECT_EQ(bid["crid"], "creative-a1");
    EXPECT_EQ(bid["impid"], "slot-1");
    EXPECT_EQ(bid["price"], 1.5);
    EXPECT_EQ(bid["w"], 728);
    EXPECT_EQ(bid["h"], 90);
    EXPECT_EQ(bid["mtype"], 1);

    // The markup's first img is the creative, the second the pixel with the price macro; both,
    // and the win notice with its own price macro, point back at this server.
    const std::vector<std::string> sources = imageSources(bid["adm"].get<std::string>());
    ASSERT_EQ(sources.size(), 2u) << bid["adm"];
    // The path holds the size, then the seat's index and the bid's index in the configuration: 0/0
    // is bid-a1, and the 0/1 checked at the end is bid-a2.
    EXPECT_EQ(onServer(sources[0], server_), "/bidder/creative/728x90/0/0.png");
    EXPECT_EQ(bid["iurl"], sources[0]);
    // The price macro has to stay unescaped in the address, because it is replaced as literal
    // text; with its braces percent-encoded it would no longer be found.
    EXPECT_EQ(onServer(sources[1], server_), "/bidder/pixel?bid=" + id + "&imp=slot-1&cur=USD&price=${AUCTION_PRICE}");
    EXPECT_EQ(onServer(bid["nurl"].get<std::string>(), server_),
              "/bidder/win?bid=" + id + "&imp=slot-1&cur=USD&price=${AUCTION_PRICE}");
    EXPECT_EQ(onServer(imageSources(body["seatbid"][0]["bid"][1]["adm"].get<std::string>())[0], server_),
              "/bidder/creative/728x90/0/1.png");
}

// The status is taken from the size's configuration, here 202, and the body is a full bid response
// all the same.
TEST_F(BidderTest, TheBidsOfASizeAnswerWithItsStatus) {
    const auto reply = auction(bannerBidRequest(300, 250).dump());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 202);
    const auto body = ordered_json::parse(reply->body);
    EXPECT_EQ(body["cur"], "USD");
    EXPECT_EQ(configuredId(body["seatbid"][0]["bid"][0]), "bid-c1");
}

TEST_F(BidderTest, AnUnconfiguredSizeOrOneWithoutSeatsGetsNoBid) {
    // Three ways to get no bid: 468x60 is not configured, 90x728 is a configured size with its
    // sides swapped, and 320x50 is configured with an empty seatbid.
    for (const auto& [width, height] : {std::pair{468, 60}, std::pair{90, 728}, std::pair{320, 50}}) {
        const auto reply = auction(bannerBidRequest(width, height).dump());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 204) << width << "x" << height;
        EXPECT_EQ(reply->body, "");
    }
    // A banner without a size matches nothing either.
    const auto unsized = auction(R"({"id": "d", "imp": [{"id": "s", "banner": {}}]})");
    ASSERT_TRUE(unsized);
    EXPECT_EQ(unsized->status, 204);
}

TEST_F(BidderTest, ABannerFormatAndEveryMatchingImpressionAreBidOn) {
    // "first" offers two formats, of which 468x60 is not configured, so it is bid on as 300x250.
    // "unsized" matches nothing and is passed over without spoiling the impressions around it.
    const auto reply = auction(R"({"id": "d", "imp": [
        {"id": "first", "banner": {"format": [{"w": 468, "h": 60}, {"w": 300, "h": 250}]}},
        {"id": "unsized", "banner": {}},
        {"id": "second", "banner": {"w": 728, "h": 90}}]})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 202);  // the status of the first impression's size
    const auto body = ordered_json::parse(reply->body);
    // One seatbid comes from 300x250 (seat-c) and two come from 728x90 (seat-a and seat-b), in the
    // order of the impressions.
    ASSERT_EQ(body["seatbid"].size(), 3u);
    EXPECT_EQ(body["seatbid"][0]["bid"][0]["impid"], "first");
    EXPECT_EQ(body["seatbid"][0]["bid"][0]["w"], 300);
    EXPECT_EQ(body["seatbid"][1]["bid"][0]["impid"], "second");
    EXPECT_EQ(body["seatbid"][2]["bid"][0]["impid"], "second");
}

TEST_F(BidderTest, ARequestOfMoreImpressionsThanTheCapIsRefusedUnread) {
    // The most impressions a request may carry are read; one more is refused unread.
    ordered_json many = ordered_json::parse(R"({"id": "d", "imp": []})");
    // Fills the request to exactly the cap, so that the impression pushed after the loop is the
    // first one over it.
    for (std::size_t i = 0; i < devserver::kMaxImpressions; ++i) {
        many["imp"].push_back({{"id", std::to_string(i)}, {"banner", {{"w", 728}, {"h", 90}}}});
    }
    const auto most = auction(many.dump());
    ASSERT_TRUE(most);
    EXPECT_EQ(most->status, 200);
    many["imp"].push_back({{"id", "one-more"}, {"banner", {{"w", 728}, {"h", 90}}}});
    // The message's numbers are spelled out, so a change of kMaxImpressions has to be followed
    // here.
    expectRefused(many.dump(), "has 65 impressions; at most 64 are read");
}

// Each case looks for the part of the message that names the faulty place. Several cases carry an
// empty banner, which would get a 204 if the rest were valid; they show that a malformed term is
// refused even where no bid could follow.
TEST_F(BidderTest, AnInvalidBidRequestGets400WithItsReason) {
    expectRefused("", "not valid JSON");
    expectRefused("{\"id\": ", "not valid JSON");
    expectRefused("[]", "must be a JSON object");
    expectRefused(R"({"imp": [{"id": "s", "banner": {"w": 728, "h": 90}}]})", "lacks \"id\"");
    expectRefused(R"({"id": 7, "imp": [{"id": "s", "banner": {"w": 728, "h": 90}}]})",
                  "bid request's id: expected string, got number 7");
    expectRefused(R"({"id": "d"})", "lacks \"imp\"");
    expectRefused(R"({"id": "d", "imp": []})", "at least one impression");
    expectRefused(R"({"id": "d", "imp": {"id": "s"}})", "at least one impression");
    expectRefused(R"({"id": "d", "imp": ["s"]})", "imp[0]: expected object, got string");
    expectRefused(R"({"id": "d", "imp": [{"banner": {"w": 728, "h": 90}}]})", "imp[0] lacks \"id\"");
    expectRefused(R"({"id": "d", "imp": [{"id": 1, "banner": {"w": 728, "h": 90}}]})",
                  "imp[0].id: expected string, got number 1");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": {"w": 728, "h": 90}}, {"native": {}}]})",
                  "imp[1] lacks \"id\"");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": "728x90"}]})",
                  "imp[0].banner: expected object, got string");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": {"w": "728", "h": 90}}]})",
                  "imp[0].banner.w: expected a 32-bit signed integer, got string");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": {"w": 728}}]})", "imp[0].banner has no \"h\"");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": {"format": [{"w": 1, "h": 1.5}]}}]})",
                  "imp[0].banner.format[0].h: expected a 32-bit signed integer, got number 1.5");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": {"w": 728.5, "h": 90}}]})",
                  "imp[0].banner.w: expected a 32-bit signed integer, got number 728.5");
    // 7e10 is a whole number but lies above the 32-bit maximum of 2147483647, so it fails on
    // range, while the 728.5 before it fails for not being whole. Notation alone is no fault: the
    // terms cases further down accept 728.0 and 9e1.
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": {"w": 7e10, "h": 90}}]})",
                  "imp[0].banner.w: 70000000000.0 is out of range for a 32-bit signed integer");
    expectRefused(R"({"id": "d", "cur": "EUR", "imp": [{"id": "s", "banner": {}}]})",
                  "bid request's cur: expected array, got string");
    expectRefused(R"({"id": "d", "badv": [1], "imp": [{"id": "s", "banner": {}}]})",
                  "bid request's badv[0]: expected string, got number 1");
    expectRefused(R"({"id": "d", "bcat": "IAB2", "imp": [{"id": "s", "banner": {}}]})",
                  "bid request's bcat: expected array, got string");
    expectRefused(R"({"id": "d", "test": 2, "imp": [{"id": "s", "banner": {}}]})", "test must be 0 or 1");
    expectRefused(R"({"id": "d", "tmax": "fast", "imp": [{"id": "s", "banner": {}}]})",
                  "bid request's tmax: expected a 64-bit signed integer, got string");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "bidfloor": "1", "banner": {}}]})",
                  "imp[0].bidfloor: expected number, got string");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "bidfloor": 1, "bidfloorcur": 978, "banner": {}}]})",
                  "imp[0].bidfloorcur: expected string, got number 978");
    expectRefused(
        R"({"id": "d", "imp": [{"id": "s", "banner": {"w": 728, "h": 90}, "ext": {"prebid": {"bidder": ["a"]}}}]})",
        "imp[0].ext.prebid.bidder: expected object, got array");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "bidfloor": -0.5, "banner": {}}]})",
                  "imp[0].bidfloor must be a number of at least 0");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": {"w": 728, "h": 90}, "ext": {"bidder": 5}}]})",
                  "imp[0].ext.bidder: expected object, got number 5");
    // Refused requests are counted as well, one for each of the 28 calls above, so a case added to
    // this test changes the number.
    EXPECT_EQ(server_.count(devserver::kAuctionPath), 28u);
}

TEST_F(BidderTest, MembersTheBidderDoesNotReadRefuseNothing) {
    // Malformed, but neither the terms nor a banner impression's members.
    const auto reply = auction(R"({"id": "d", "at": "first", "device": {"w": "wide", "ua": 5}, "app": [], "regs": 1,
        "imp": [{"id": "s", "tagid": 7, "secure": "yes", "native": "markup", "banner": {"w": 728, "h": 90}}]})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200) << reply->body;
    // All three configured bids come back, so the malformed members neither refused the request
    // nor filtered out a bid.
    EXPECT_EQ(seatsAndBids(reply->body), (std::vector<std::string>{"seat-a:bid-a1", "seat-a:bid-a2", "seat-b:bid-b1"}));
}

TEST_F(BidderTest, TheCreativeIsAPngAtTheSlotsSize) {
    const auto bid = ordered_json::parse(auction(bannerBidRequest(728, 90).dump())->body)["seatbid"][0]["bid"][0];
    const auto creative = client_->Get(onServer(imageSources(bid["adm"].get<std::string>())[0], server_));
    ASSERT_TRUE(creative);
    EXPECT_EQ(creative->status, 200);
    EXPECT_EQ(creative->get_header_value("Content-Type"), "image/png");
    const auto decoded = engine::http::decodeImage(creative->body);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.image.width, 728);
    EXPECT_EQ(decoded.image.height, 90);
    // The configured background shows inside the frame, and the white lettering on it.
    const auto pixelAt = [&](int x, int y) {
        // rgba holds four bytes per pixel, row after row: the pixel (10, 45) starts at (45 * 728 +
        // 10) * 4 = 131080. Alpha is left out of the comparison.
        const std::size_t at = (static_cast<std::size_t>(y) * 728 + static_cast<std::size_t>(x)) * 4;
        return std::vector<int>{decoded.image.rgba[at], decoded.image.rgba[at + 1], decoded.image.rgba[at + 2]};
    };
    // This point has to lie inside the frame and clear of the lettering, so a change to the drawn
    // layout can break the check even when the colour is right.
    EXPECT_EQ(pixelAt(10, 45), (std::vector<int>{0x10, 0x20, 0x30}));
    int white = 0;
    // Scans the whole of row 20, since the test does not fix where the letters stand. More than 20
    // pure white pixels are taken as proof of lettering.
    for (int x = 0; x < 728; ++x) {
        white += pixelAt(x, 20) == std::vector<int>{255, 255, 255} ? 1 : 0;
    }
    EXPECT_GT(white, 20);

    // No auction for 300x250 has run on this server, which shows that a creative can be fetched
    // without one.
    const auto other = client_->Get("/bidder/creative/300x250/0/0.png");
    ASSERT_TRUE(other);
    const auto otherImage = engine::http::decodeImage(other->body);
    ASSERT_TRUE(otherImage.ok()) << otherImage.error;
    EXPECT_EQ(otherImage.image.width, 300);
    EXPECT_EQ(otherImage.image.height, 250);

    // Indexes count from 0: seat 2 is past the two configured seats, bid 2 is past the two bids of
    // seat-a, and 468x60 is not a configured size.
    for (const char* missing :
         {"/bidder/creative/728x90/2/0.png", "/bidder/creative/728x90/0/2.png", "/bidder/creative/468x60/0/0.png"}) {
        const auto reply = client_->Get(missing);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 404) << missing;
    }
}

TEST_F(BidderTest, TheWinNoticeAndThePixelAreServedAndLogged) {
    const auto bid = ordered_json::parse(auction(bannerBidRequest(728, 90).dump())->body)["seatbid"][0]["bid"][0];
    std::string pixel = onServer(imageSources(bid["adm"].get<std::string>())[1], server_);
    // Stands in for the client, which puts the price in place of the macro before it loads the
    // pixel. The win address keeps its macro, so the test covers both forms.
    pixel.replace(pixel.find("${AUCTION_PRICE}"), std::string("${AUCTION_PRICE}").size(), "0.1");
    const std::string win = onServer(bid["nurl"].get<std::string>(), server_);

    const auto winReply = client_->Get(win);
    ASSERT_TRUE(winReply);
    EXPECT_EQ(winReply->status, 200);
    const auto pixelReply = client_->Get(pixel);
    ASSERT_TRUE(pixelReply);
    EXPECT_EQ(pixelReply->status, 200);
    const auto pixelImage = engine::http::decodeImage(pixelReply->body);
    ASSERT_TRUE(pixelImage.ok()) << pixelImage.error;
    EXPECT_EQ(pixelImage.image.width, 1);

    EXPECT_EQ(server_.count(devserver::kWinNoticePath), 1u);
    EXPECT_EQ(server_.count(devserver::kPixelPath), 1u);
    // The log keeps the order of arrival: auction, win notice, pixel. target is compared together
    // with its query exactly as sent, while the counts above go by path alone.
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, devserver::kAuctionPath);
    EXPECT_EQ(requests[0].body, bannerBidRequest(728, 90).dump());
    const std::string id = bid["id"];
    EXPECT_EQ(requests[1].target, "/bidder/win?bid=" + id + "&imp=slot-1&cur=USD&price=${AUCTION_PRICE}");
    EXPECT_EQ(requests[2].target, "/bidder/pixel?bid=" + id + "&imp=slot-1&cur=USD&price=0.1");
}

// impid repeats the impression's id unchanged, but in a query the id is percent-encoded: & becomes
// %26, a space %20, a quote %22 and a slash %2F. Unescaped, the & would begin a new parameter and
// the quote would end the src attribute of the pixel.
TEST_F(BidderTest, IdsFromTheRequestAreEscapedInTheAddresses) {
    const auto reply = auction(R"({"id": "d", "imp": [{"id": "a&b \"c\"/d", "banner": {"w": 728, "h": 90}}]})");
    ASSERT_TRUE(reply);
    const auto bid = ordered_json::parse(reply->body)["seatbid"][0]["bid"][0];
    EXPECT_EQ(bid["impid"], "a&b \"c\"/d");
    const std::string id = bid["id"];
    EXPECT_EQ(onServer(imageSources(bid["adm"].get<std::string>())[1], server_),
              "/bidder/pixel?bid=" + id + "&imp=a%26b%20%22c%22%2Fd&cur=USD&price=${AUCTION_PRICE}");
    EXPECT_EQ(onServer(bid["nurl"].get<std::string>(), server_),
              "/bidder/win?bid=" + id + "&imp=a%26b%20%22c%22%2Fd&cur=USD&price=${AUCTION_PRICE}");
}

// A 728x90 request (bids a1 1.5 USD, example.com, IAB2; a2 0.5; b1 3) with `changes` over it.
std::string request728With(const char* changes) {
    ordered_json request = bannerBidRequest(728, 90);
    // The default floor goes, so that a case which does not set a floor runs without one.
    request["imp"][0].erase("bidfloor");
    // A merge patch descends into objects member by member but replaces arrays whole, so a case
    // that changes "imp" must give the id and the banner again.
    request.merge_patch(ordered_json::parse(changes));
    return request.dump();
}

// One row of the terms table. cur and firstPrice are read only when bids is not empty, so the rows
// that expect no bid leave them at "" and 0.
struct TermsCase {
    const char* name;
    const char* changes;  // merged over the 728x90 request; "imp" replaces the whole array
    std::vector<std::string> bids;
    const char* cur;
    double firstPrice;
};

// Joins the fixture's server with a row, so each row runs as a test of its own on a fresh server.
class BidderTermsTest : public BidderTest, public ::testing::WithParamInterface<TermsCase> {};

TEST_P(BidderTermsTest, BidsOnlyWhatTheRequestsTermsAllow) {
    const TermsCase& c = GetParam();
    const auto reply = auction(request728With(c.changes));
    ASSERT_TRUE(reply);
    EXPECT_EQ(seatsAndBids(reply->body), c.bids);
    // No bid means a 204 with an empty body, so the test stops here: there is no JSON for the
    // checks below.
    if (c.bids.empty()) {
        EXPECT_EQ(reply->status, 204);
        return;
    }
    const auto body = ordered_json::parse(reply->body);
    EXPECT_EQ(body["cur"], c.cur);
    EXPECT_DOUBLE_EQ(body["seatbid"][0]["bid"][0]["price"].get<double>(), c.firstPrice);
    // The second img is the pixel. Its cur has to be the currency of the bid, or the price filled
    // in later would be read in the wrong one. The & on both sides makes the whole value match and
    // not just its beginning.
    const std::string pixel = imageSources(body["seatbid"][0]["bid"][0]["adm"].get<std::string>())[1];
    EXPECT_NE(pixel.find(std::string("&cur=") + c.cur + "&"), std::string::npos) << pixel;
}

const std::vector<std::string> kAll = {"seat-a:bid-a1", "seat-a:bid-a2", "seat-b:bid-b1"};
// Leaves out bid-a2, whose 0.5 USD is under a floor of 1.5 and also under the integer floor of 1.
const std::vector<std::string> kAtLeast1_5 = {"seat-a:bid-a1", "seat-b:bid-b1"};

// In EUR the first bid costs 1.5 * 0.5 = 0.75. A floor of 0.75 EUR is 0.75 / 0.5 = 1.5 USD, which
// bid-a1 just meets, so a price equal to the floor is kept. The first entry of cur that has a rate
// is used: JPY is passed over for EUR. A floor in JPY drops the impression even at 0. Blocking
// IAB2-1 leaves IAB2 alone, while domains match in any letter case. A tmax of 9 gets no bid and 10
// gets all of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, BidderTermsTest,
    ::testing::Values(
        TermsCase{"NoCurIsUsd", "{}", kAll, "USD", 1.5},
        TermsCase{"CurInARatedCurrency", R"({"cur": ["EUR"]})", kAll, "EUR", 0.75},
        TermsCase{"TheFirstCurWithARate", R"({"cur": ["JPY", "EUR", "USD"]})", kAll, "EUR", 0.75},
        TermsCase{"UsdBeforeARatedCurrency", R"({"cur": ["USD", "EUR"]})", kAll, "USD", 1.5},
        TermsCase{"NoCurWithARate", R"({"cur": ["JPY"]})", {}, "", 0},
        TermsCase{"AFloorAtAPriceKeepsIt", R"({"imp": [{"id": "s", "banner": {"w": 728, "h": 90}, "bidfloor": 1.5}]})",
                  kAtLeast1_5, "USD", 1.5},
        TermsCase{"AnIntegerFloor", R"({"imp": [{"id": "s", "banner": {"w": 728, "h": 90}, "bidfloor": 1}]})",
                  kAtLeast1_5, "USD", 1.5},
        TermsCase{"AFloorInEurIsConverted",
                  R"({"imp": [{"id": "s", "banner": {"w": 728, "h": 90}, "bidfloor": 0.75, "bidfloorcur": "EUR"}]})",
                  kAtLeast1_5, "USD", 1.5},
        TermsCase{"AFloorAboveEveryBid",
                  R"({"imp": [{"id": "s", "banner": {"w": 728, "h": 90}, "bidfloor": 3.01}]})",
                  {},
                  "",
                  0},
        TermsCase{"AFloorInACurrencyWithoutRate",
                  R"({"imp": [{"id": "s", "banner": {"w": 728, "h": 90}, "bidfloor": 0, "bidfloorcur": "JPY"}]})",
                  {},
                  "",
                  0},
        TermsCase{"BlockedAdvertiserAnyCase",
                  R"({"badv": ["other.example", "EXAMPLE.com"]})",
                  {"seat-a:bid-a2", "seat-b:bid-b1"},
                  "USD",
                  0.5},
        TermsCase{"BlockedCategory", R"({"bcat": ["IAB9", "IAB2"]})", {"seat-a:bid-a2", "seat-b:bid-b1"}, "USD", 0.5},
        TermsCase{"OtherCategoriesBlockNothing", R"({"bcat": ["IAB2-1"], "badv": ["example.org"]})", kAll, "USD", 1.5},
        TermsCase{"ATmaxTooShortToAnswer", R"({"tmax": 9})", {}, "", 0},
        TermsCase{"ATmaxJustLongEnough", R"({"tmax": 10})", kAll, "USD", 1.5},
        TermsCase{"ATmaxAsAFloat", R"({"tmax": 250.0})", kAll, "USD", 1.5},
        TermsCase{"SidesAsFloats", R"({"imp": [{"id": "s", "banner": {"w": 728.0, "h": 9e1}}]})", kAll, "USD", 1.5},
        TermsCase{"AFormatSideInExponentForm",
                  R"({"imp": [{"id": "s", "banner": {"format": [{"w": 7.28e2, "h": 90}]}}]})", kAll, "USD", 1.5},
        TermsCase{"TestAsAFloat", R"({"test": 1.0})", kAll, "USD", 1.5}),
    [](const auto& param) { return std::string(param.param.name); });

// One row of the seats table. bids holds texts as seatsAndBids returns them: the part before the
// colon is the seat name in the response, the part after it shows which configured bid was used.
struct SeatCase {
    const char* name;
    const char* ext;  // the impression's ext
    std::vector<std::string> bids;
};

class BidderSeatsTest : public BidderTest, public ::testing::WithParamInterface<SeatCase> {};

TEST_P(BidderSeatsTest, NamedBiddersTakeTheConfiguredSeatsInOrder) {
    ordered_json request = bannerBidRequest(728, 90);
    // ordered_json keeps members in the order written, so "zeta" stays ahead of "alpha". A type
    // that sorts its keys would swap the seats that the two take.
    request["imp"][0]["ext"] = ordered_json::parse(GetParam().ext);
    const auto reply = auction(request.dump());
    ASSERT_TRUE(reply);
    EXPECT_EQ(seatsAndBids(reply->body), GetParam().bids);
}

// The name at index i takes the bids of the configured seat at i modulo the number of seats: with
// a, b and c over two seats, c gets 2 % 2 = 0 and so bid-a1 and bid-a2 again. With fewer names
// than seats, the seats left over do not bid. Names under ext.prebid.bidder go before those under
// ext.bidder, and an empty naming counts as none.
INSTANTIATE_TEST_SUITE_P(
    Cases, BidderSeatsTest,
    ::testing::Values(
        SeatCase{"NoneNamed", "{}", kAll},
        SeatCase{"PrebidNamesTwo",
                 R"({"prebid": {"bidder": {"zeta": {"placement": 1}, "alpha": {}}}})",
                 {"zeta:bid-a1", "zeta:bid-a2", "alpha:bid-b1"}},
        SeatCase{"PrebidNamesOne", R"({"prebid": {"bidder": {"alpha": {}}}})", {"alpha:bid-a1", "alpha:bid-a2"}},
        // Every named bidder bids: past the configured seats they take their bids round again.
        SeatCase{"MoreNamedThanSeats",
                 R"({"prebid": {"bidder": {"a": {}, "b": {}, "c": {}}}})",
                 {"a:bid-a1", "a:bid-a2", "b:bid-b1", "c:bid-a1", "c:bid-a2"}},
        SeatCase{"ExtBidder", R"({"bidder": {"gamma": {}}})", {"gamma:bid-a1", "gamma:bid-a2"}},
        SeatCase{"PrebidBeforeExtBidder",
                 R"({"bidder": {"gamma": {}}, "prebid": {"bidder": {"delta": {}}}})",
                 {"delta:bid-a1", "delta:bid-a2"}},
        SeatCase{"AnEmptyNaming", R"({"prebid": {"bidder": {}}})", kAll},
        SeatCase{"PrebidWithoutBidder", R"({"prebid": {"storedrequest": {"id": "x"}}})", kAll}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(BidderTest, OneSeatbidPerSeatAcrossImpressions) {
    const auto reply = auction(R"({"id": "d", "imp": [
        {"id": "one", "banner": {"w": 728, "h": 90}},
        {"id": "two", "banner": {"w": 728, "h": 90}, "ext": {"prebid": {"bidder": {"seat-b": {}}}}},
        {"id": "three", "banner": {"w": 728, "h": 90}}]})");
    ASSERT_TRUE(reply);
    const auto body = ordered_json::parse(reply->body);
    // The three impressions bring 3 + 2 + 3 = 8 bids, gathered under two seats with four each. A
    // seat is not repeated for every impression.
    ASSERT_EQ(body["seatbid"].size(), 2u) << body;
    EXPECT_EQ(body["seatbid"][0]["seat"], "seat-a");
    EXPECT_EQ(body["seatbid"][1]["seat"], "seat-b");
    std::vector<std::string> impsOfB;
    for (const auto& bid : body["seatbid"][1]["bid"]) impsOfB.push_back(bid["impid"]);
    // "two" names seat-b, which takes seat 0's bids there.
    EXPECT_EQ(impsOfB, (std::vector<std::string>{"one", "two", "two", "three"}));
}

// Native and video impressions get no bid, even when the video has the sides of a configured
// banner. They do not refuse the request either, and a request with nothing else gets a 204.
TEST_F(BidderTest, ImpressionsOfOtherFormatsAreSkipped) {
    const auto mixed = auction(R"({"id": "d", "imp": [
        {"id": "n", "native": {"request": "{}"}}, {"id": "v", "video": {"w": 728, "h": 90}},
        {"id": "b", "banner": {"w": 728, "h": 90}}]})");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->status, 200);
    const auto body = ordered_json::parse(mixed->body);
    for (const auto& seat : body["seatbid"]) {
        for (const auto& bid : seat["bid"]) EXPECT_EQ(bid["impid"], "b");
    }
    const auto none = auction(R"({"id": "d", "imp": [{"id": "n", "native": {"request": "{}"}}]})");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 204);
}

TEST_F(BidderTest, BidIdsAreUniqueAcrossRequestsAndSeatsAndEveryBidHasACridAndMtype) {
    std::set<std::string> ids;
    std::size_t bids = 0;
    for (int i = 0; i < 2; ++i) {
        // Both rounds send the same request id and the same impression ids, so the bid ids cannot
        // be told apart by those.
        const auto reply = auction(R"({"id": "same", "imp": [{"id": "1", "banner": {"w": 728, "h": 90}},
            {"id": "2", "banner": {"w": 728, "h": 90}, "ext": {"prebid": {"bidder": {"x": {}, "y": {}}}}}]})");
        ASSERT_TRUE(reply);
        const auto body = ordered_json::parse(reply->body);
        for (const auto& seat : body["seatbid"]) {
            for (const auto& bid : seat["bid"]) {
                ids.insert(bid["id"].get<std::string>());
                ++bids;
                EXPECT_FALSE(bid["crid"].get<std::string>().empty()) << bid["id"];
                EXPECT_EQ(bid["mtype"], 1);
            }
        }
    }
    // Each request brings 3 bids for "1" and 3 for "2", where x takes bid-a1 and bid-a2 and y
    // takes bid-b1, so two requests make 12. The set drops duplicates, so equal sizes mean that no
    // id came twice.
    EXPECT_EQ(bids, 12u);
    EXPECT_EQ(ids.size(), bids);
}

// One notice and its outcome. counted holds the counters expected after that single notice on a
// fresh server, and {} means that nothing was counted.
struct NoticeCase {
    const char* name;
    const char* target;
    int status;
    devserver::BidderCounts counted;
};

class BidderNoticeTest : public BidderTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(BidderNoticeTest, NoticesCountAtThePriceTheyReport) {
    const NoticeCase& c = GetParam();
    const auto reply = client_->Get(c.target);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    // The report is fetched after the notice, so it covers exactly that one. It is read for
    // refused notices as well, to show that they leave the counters alone.
    const auto report = ordered_json::parse(client_->Get(devserver::kBidderReportPath)->body);
    EXPECT_EQ(report["wins"], c.counted.wins);
    EXPECT_EQ(report["impressions"], c.counted.impressions);
    EXPECT_EQ(report["unpriced"], c.counted.unpriced);
    // Revenue is a double that may have gone through a currency conversion, so it is compared with
    // a small tolerance and not bit for bit.
    EXPECT_NEAR(report["revenue"].get<double>(), c.counted.revenue(), 1e-12);
}

// A pixel counts an impression and adds its price to the revenue in USD: 2 EUR / 0.5 = 4. A win is
// counted but adds no revenue. When the macro is still there, or a pixel has no price, the notice
// is served and also counted as unpriced. An unreadable or negative price and a currency without a
// rate get 400 and count nothing. With test=1 the answer is 200, yet nothing is counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, BidderNoticeTest,
    ::testing::Values(
        NoticeCase{"WinAtAPrice", "/bidder/win?bid=b-1&imp=s&cur=USD&price=1.25", 200, {0, 0, 1, 0, 0, 0}},
        NoticeCase{
            "WinWithTheMacroLeft", "/bidder/win?bid=b-1&imp=s&cur=USD&price=${AUCTION_PRICE}", 200, {0, 0, 1, 0, 1, 0}},
        NoticeCase{"PixelInUsd", "/bidder/pixel?bid=b-1&imp=s&cur=USD&price=2", 200, {0, 0, 0, 1, 0, 2}},
        NoticeCase{"PixelInEurIsConverted", "/bidder/pixel?bid=b-1&imp=s&cur=EUR&price=2", 200, {0, 0, 0, 1, 0, 4}},
        NoticeCase{"PixelWithoutCurIsUsd", "/bidder/pixel?bid=b-1&imp=s&price=0.5", 200, {0, 0, 0, 1, 0, 0.5}},
        // The kit replaces only "{AUCTION_PRICE}", leaving the dollar sign.
        NoticeCase{"PixelAsTheKitSendsIt", "/bidder/pixel?bid=b-1&imp=s&cur=USD&price=$0.1", 200, {0, 0, 0, 1, 0, 0.1}},
        NoticeCase{"PixelWithTheMacroLeft",
                   "/bidder/pixel?bid=b-1&imp=s&cur=USD&price=${AUCTION_PRICE}",
                   200,
                   {0, 0, 0, 1, 1, 0}},
        NoticeCase{"PixelWithTheBracedMacroLeft",
                   "/bidder/pixel?bid=b-1&imp=s&price={AUCTION_PRICE}",
                   200,
                   {0, 0, 0, 1, 1, 0}},
        NoticeCase{"PixelWithoutPrice", "/bidder/pixel?bid=b-1&imp=s", 200, {0, 0, 0, 1, 1, 0}},
        NoticeCase{"TestWinCountsNothing", "/bidder/win?bid=b-1&imp=s&cur=USD&test=1&price=1", 200, {}},
        NoticeCase{"TestPixelCountsNothing", "/bidder/pixel?bid=b-1&imp=s&cur=USD&test=1&price=1", 200, {}},
        NoticeCase{"AnUnreadablePrice", "/bidder/pixel?bid=b-1&imp=s&price=cheap", 400, {}},
        NoticeCase{"ANegativePrice", "/bidder/win?bid=b-1&imp=s&price=-1", 400, {}},
        NoticeCase{"AnUnknownCurrency", "/bidder/pixel?bid=b-1&imp=s&cur=JPY&price=1", 400, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(BidderTest, ATestAuctionsNoticesSayTestAndCountNothing) {
    const auto reply = auction(request728With(R"({"test": 1, "cur": ["EUR"]})"));
    ASSERT_TRUE(reply);
    const auto bid = ordered_json::parse(reply->body)["seatbid"][0]["bid"][0];
    std::string pixel = onServer(imageSources(bid["adm"].get<std::string>())[1], server_);
    EXPECT_NE(pixel.find("&cur=EUR&test=1&"), std::string::npos) << pixel;
    // Both addresses still hold the price macro, yet unpriced stays 0 in the report below: the
    // test mark keeps a notice out of that counter too.
    ASSERT_EQ(client_->Get(pixel)->status, 200);
    ASSERT_EQ(client_->Get(onServer(bid["nurl"].get<std::string>(), server_))->status, 200);
    EXPECT_EQ(ordered_json::parse(client_->Get(devserver::kBidderReportPath)->body),
              ordered_json::parse(R"({"wins": 0, "impressions": 0, "unpriced": 0, "revenue": 0.0})"));
}

// Walks the route of a client: verify, take the first endpoint from the payload, post a bid
// request to it, then fetch the creative. It does without the fixture because it needs the ad
// service mounted beside the bidder, both set up from one file.
TEST(BidderProgramConfig, ExampleConfigurationBidsOnTheProgrammaticSizeFromTheVerifiedEndpoint) {
    const ordered_json file = devserver::loadConfigFile(DEVSERVER_EXAMPLE_CONFIG);
    devserver::DevServer server;
    server.mount(std::make_unique<devserver::AdService>(devserver::AdServiceConfig::fromJson(file.at("adService"))));
    server.mount(std::make_unique<devserver::Bidder>(devserver::BidderConfig::fromJson(file.at("bidder"))));
    server.start();
    httplib::Client client(devserver::DevServer::kHost, server.port());

    const auto verified = client.Post(devserver::kVerifyClientPath,
                                      R"({"client_id": "demo-client", "game_id": "demo-game"})", "application/json");
    ASSERT_TRUE(verified);
    const std::string endpoint = ordered_json::parse(verified->body)["payload"]["DSPEndpoints"][0];
    // The endpoint has to carry the address of this running server, port included, or a client
    // following it would not reach the bidder.
    EXPECT_EQ(endpoint, server.baseUrl() + devserver::kAuctionPath);

    // The client already holds the host and the port, so the base address is cut off and only the
    // path is posted to.
    const auto reply =
        client.Post(endpoint.substr(server.baseUrl().size()), bannerBidRequest(728, 90).dump(), "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    const auto bid = ordered_json::parse(reply->body)["seatbid"][0]["bid"][0];
    const auto creative = client.Get(onServer(imageSources(bid["adm"].get<std::string>())[0], server));
    ASSERT_TRUE(creative);
    const auto decoded = engine::http::decodeImage(creative->body);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.image.width, 728);
    EXPECT_EQ(decoded.image.height, 90);
}

}  // namespace
