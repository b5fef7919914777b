/*
 * Runs a Bidder on a real loopback server and talks to it over HTTP, from the bid request to the
 * addresses inside the returned bids. A test posts an auction, takes the image, pixel and win
 * notice addresses out of the reply, and may fetch them from the same server, whose request log
 * then shows what arrived. The fixture mounts one fixed configuration for each test; the last test
 * instead loads the example configuration and lets the ad service hand out the auction address.
 * Modules have to be mounted before the server starts, and the port is known only after that.
 */
#include "devserver/bidder.hpp"
#include "devserver/ad_service.hpp"
#include "devserver/config_reader.hpp"
#include "devserver/dev_server.hpp"

#include "engine/http/image.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using devserver::ordered_json;

// Three sizes for three outcomes: 728x90 has two seats with three bids, 300x250 answers with its
// own status and default currency, and 320x50 is configured but has no seats. Several tests rely
// on these counts and positions, so an added seat or bid changes the creative paths and sizes they
// expect.
const char* const kConfig = R"({
  "sizes": {
    "728x90": {
      "bidid": "response-1",
      "cur": "EUR",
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

// Builds a request with one impression, slot-1, of the given size. The same arguments give the
// same text on each call, because ordered_json keeps the insertion order; the log test compares a
// recorded body with a second call's dump.
ordered_json bidRequest(int width, int height) {
    ordered_json request = ordered_json::parse(R"({"id": "device-1",
        "imp": [{"id": "slot-1", "banner": {}, "bidfloor": 0.12, "bidfloorcur": "USD"}],
        "app": {"bundle": "com.example.racer"}, "device": {"ua": "TestAgent/1.0", "ip": "198.51.100.4", "os": "Linux"}})");
    // A braced list of pairs that each start with a string becomes a JSON object, here the banner
    // with its w and h.
    request["imp"][0]["banner"] = {{"w", width}, {"h", height}};
    return request;
}

// The src values of the img elements of markup that the bidder wrote (double-quoted, in order).
std::vector<std::string> imageSources(const std::string& adm) {
    std::vector<std::string> sources;
    const std::string opening = "<img src=\"";
    // The search position moves past the opening before the value is cut out, so the next find
    // starts inside the value just read and cannot hit the same element again.
    for (std::size_t at = adm.find(opening); at != std::string::npos; at = adm.find(opening, at)) {
        at += opening.size();
        sources.push_back(adm.substr(at, adm.find('"', at) - at));
    }
    return sources;
}

// The path and query of an address on the server; empty when it points elsewhere.
std::string onServer(const std::string& url, const devserver::DevServer& server) {
    // The closing slash ends the port number, so a server on port 80 does not match an address on
    // port 8080. It is part of the prefix but also the first character of the path, hence size() -
    // 1 when the prefix is cut off.
    const std::string base = server.baseUrl() + "/";
    return url.rfind(base, 0) == 0 ? url.substr(base.size() - 1) : std::string();
}

// GoogleTest builds a new fixture for each test, so every test here starts with an empty request
// log and its own server.
class BidderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order is fixed: a started server refuses further modules, and port() is needed for
        // the client only once start() has picked a free port.
        server_.mount(
            std::make_unique<devserver::Bidder>(devserver::BidderConfig::fromJson(ordered_json::parse(kConfig))));
        server_.start();
        client_ = std::make_unique<httplib::Client>(devserver::DevServer::kHost, server_.port());
    }

    // The result is false when no reply came at all, for example after a failed connection. An
    // error status such as 400 still counts as a reply, so the status needs its own check.
    httplib::Result auction(const std::string& body) {
        return client_->Post(devserver::kAuctionPath, body, "application/json");
    }

    // Posts the body and expects a 400 whose message holds `reason`.
    void expectRefused(const std::string& body, const std::string& reason) {
        const auto reply = auction(body);
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with its
        // next body. Printing the body tells which of the many calls failed.
        ASSERT_TRUE(reply) << body;
        EXPECT_EQ(reply->status, 400) << body;
        const auto error = ordered_json::parse(reply->body);
        EXPECT_EQ(error["success"], false);
        EXPECT_NE(error["message"].get<std::string>().find(reason), std::string::npos)
            << body << " -> " << error["message"];
    }

    devserver::DevServer server_;
    // Declared after the server and therefore destroyed first, so the client's connection is gone
    // before the server shuts down.
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(BidderTest, AConfiguredSizeGetsTheConfiguredSeatsAndBids) {
    const auto reply = auction(bidRequest(728, 90).dump());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json");
    const auto body = ordered_json::parse(reply->body);
    EXPECT_EQ(body["id"], "device-1");
    EXPECT_EQ(body["bidid"], "response-1");
    EXPECT_EQ(body["cur"], "EUR");
    ASSERT_EQ(body["seatbid"].size(), 2u);
    EXPECT_EQ(body["seatbid"][0]["seat"], "seat-a");
    EXPECT_EQ(body["seatbid"][1]["seat"], "seat-b");
    ASSERT_EQ(body["seatbid"][0]["bid"].size(), 2u);
    ASSERT_EQ(body["seatbid"][1]["bid"].size(), 1u);
    EXPECT_EQ(body["seatbid"][1]["bid"][0]["id"], "bid-b1");
    EXPECT_EQ(body["seatbid"][1]["bid"][0]["price"], 3.0);

    // The configured fields come back unchanged, while impid is taken from the request's
    // impression and w and h from the matched size.
    const ordered_json& bid = body["seatbid"][0]["bid"][0];
    EXPECT_EQ(bid["id"], "bid-a1");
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

    // The markup's first img is the creative, the second the pixel with the price macro; both,
    // and the win notice with its own price macro, point back at this server.
    const std::vector<std::string> sources = imageSources(bid["adm"].get<std::string>());
    ASSERT_EQ(sources.size(), 2u) << bid["adm"];
    // The creative path holds the size key, the seat's index and the bid's index, both from zero.
    // The second bid of the first seat is therefore 0/1.png further down.
    EXPECT_EQ(onServer(sources[0], server_), "/bidder/creative/728x90/0/0.png");
    EXPECT_EQ(bid["iurl"], sources[0]);
    // The two price macros differ: the pixel has {AUCTION_PRICE} and the win notice
    // ${AUCTION_PRICE}. Both must stay unescaped in the address, since whoever fills in the price
    // looks for the literal text.
    EXPECT_EQ(onServer(sources[1], server_), "/bidder/pixel?bid=bid-a1&imp=slot-1&price={AUCTION_PRICE}");
    EXPECT_EQ(onServer(bid["nurl"].get<std::string>(), server_),
              "/bidder/win?bid=bid-a1&imp=slot-1&price=${AUCTION_PRICE}");
    EXPECT_EQ(onServer(imageSources(body["seatbid"][0]["bid"][1]["adm"].get<std::string>())[0], server_),
              "/bidder/creative/728x90/0/1.png");
}

TEST_F(BidderTest, TheBidsOfASizeAnswerWithItsStatus) {
    const auto reply = auction(bidRequest(300, 250).dump());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 202);
    const auto body = ordered_json::parse(reply->body);
    // This size sets no currency, so the default is expected and not the EUR of its neighbour in
    // the configuration.
    EXPECT_EQ(body["cur"], "USD");
    EXPECT_EQ(body["seatbid"][0]["bid"][0]["id"], "bid-c1");
}

TEST_F(BidderTest, AnUnconfiguredSizeOrOneWithoutSeatsGetsNoBid) {
    // 468x60 is not configured, 90x728 is a configured size with its sides swapped, and 320x50 is
    // configured with an empty seat list. All three count as no bid, not as an error.
    for (const auto& [width, height] : {std::pair{468, 60}, std::pair{90, 728}, std::pair{320, 50}}) {
        const auto reply = auction(bidRequest(width, height).dump());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 204) << width << "x" << height;
        EXPECT_EQ(reply->body, "");
    }
    // A banner without a size matches nothing either.
    const auto unsized = auction(R"({"id": "d", "imp": [{"id": "s", "banner": {}}]})");
    ASSERT_TRUE(unsized);
    EXPECT_EQ(unsized->status, 204);
}

// The first impression offers 468x60, which is unknown, and then 300x250, which matches and brings
// one seat. The unsized one is passed over, and the third brings the two seats of 728x90, so three
// seat entries follow in impression order without being merged.
TEST_F(BidderTest, ABannerFormatAndEveryMatchingImpressionAreBidOn) {
    const auto reply = auction(R"({"id": "d", "imp": [
        {"id": "first", "banner": {"format": [{"w": 468, "h": 60}, {"w": 300, "h": 250}]}},
        {"id": "unsized", "banner": {}},
        {"id": "second", "banner": {"w": 728, "h": 90}}]})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 202);  // the status of the first impression's size
    const auto body = ordered_json::parse(reply->body);
    ASSERT_EQ(body["seatbid"].size(), 3u);
    EXPECT_EQ(body["seatbid"][0]["bid"][0]["impid"], "first");
    EXPECT_EQ(body["seatbid"][0]["bid"][0]["w"], 300);
    EXPECT_EQ(body["seatbid"][1]["bid"][0]["impid"], "second");
    EXPECT_EQ(body["seatbid"][2]["bid"][0]["impid"], "second");
}

// Each body breaks one rule, and the reason has to name the place with its index.
TEST_F(BidderTest, AnInvalidBidRequestGets400WithItsReason) {
    expectRefused("", "not valid JSON");
    expectRefused("{\"id\": ", "not valid JSON");
    expectRefused("[]", "must be a JSON object");
    expectRefused(R"({"imp": [{"id": "s", "banner": {"w": 728, "h": 90}}]})", "lacks \"id\"");
    expectRefused(R"({"id": 7, "imp": [{"id": "s", "banner": {"w": 728, "h": 90}}]})", "\"id\" must be a string");
    expectRefused(R"({"id": "d"})", "lacks \"imp\"");
    expectRefused(R"({"id": "d", "imp": []})", "at least one impression");
    expectRefused(R"({"id": "d", "imp": {"id": "s"}})", "at least one impression");
    expectRefused(R"({"id": "d", "imp": ["s"]})", "imp[0] must be an object");
    expectRefused(R"({"id": "d", "imp": [{"banner": {"w": 728, "h": 90}}]})", "imp[0] lacks \"id\"");
    expectRefused(R"({"id": "d", "imp": [{"id": 1, "banner": {"w": 728, "h": 90}}]})", "imp[0].id must be a string");
    // The first impression alone could be bid on, yet the fault in the second refuses the whole
    // request.
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": {"w": 728, "h": 90}}, {"id": "t"}]})",
                  "imp[1] lacks \"banner\"");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": "728x90"}]})", "imp[0].banner must be an object");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": {"w": "728", "h": 90}}]})",
                  "imp[0].banner.w must be a 32-bit integer");
    // Half a size is an error, unlike a banner with neither w nor h, which matches nothing and
    // ends in a 204.
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": {"w": 728}}]})", "imp[0].banner has no \"h\"");
    expectRefused(R"({"id": "d", "imp": [{"id": "s", "banner": {"format": [{"w": 1, "h": 1.5}]}}]})",
                  "imp[0].banner.format[0].h must be a 32-bit integer");
    // Refused requests are counted as well. The number equals the calls above, so it has to change
    // with any case added or removed.
    EXPECT_EQ(server_.count(devserver::kAuctionPath), 16u);
}

TEST_F(BidderTest, TheCreativeIsAPngAtTheSlotsSize) {
    const auto bid = ordered_json::parse(auction(bidRequest(728, 90).dump())->body)["seatbid"][0]["bid"][0];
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
        // The pixels lie row by row with four bytes each, so (10, 45) starts at (45 * 728 + 10) *
        // 4 = 131080. The fourth byte, alpha, is left out of the comparison.
        const std::size_t at = (static_cast<std::size_t>(y) * 728 + static_cast<std::size_t>(x)) * 4;
        return std::vector<int>{decoded.image.rgba[at], decoded.image.rgba[at + 1], decoded.image.rgba[at + 2]};
    };
    EXPECT_EQ(pixelAt(10, 45), (std::vector<int>{0x10, 0x20, 0x30}));
    int white = 0;
    // Counts the pure white pixels along row 20, which crosses the lettering. The test asks for
    // more than 20 and not for an exact number, so small changes to the glyphs do not break it.
    for (int x = 0; x < 728; ++x) {
        white += pixelAt(x, 20) == std::vector<int>{255, 255, 255} ? 1 : 0;
    }
    EXPECT_GT(white, 20);

    const auto other = client_->Get("/bidder/creative/300x250/0/0.png");
    ASSERT_TRUE(other);
    const auto otherImage = engine::http::decodeImage(other->body);
    ASSERT_TRUE(otherImage.ok()) << otherImage.error;
    EXPECT_EQ(otherImage.image.width, 300);
    EXPECT_EQ(otherImage.image.height, 250);

    // One index past the end for the seat, one past the end for the bid, and a size that is not
    // configured. Valid indexes of 728x90 are 0 and 1 for both.
    for (const char* missing :
         {"/bidder/creative/728x90/2/0.png", "/bidder/creative/728x90/0/2.png", "/bidder/creative/468x60/0/0.png"}) {
        const auto reply = client_->Get(missing);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 404) << missing;
    }
}

TEST_F(BidderTest, TheWinNoticeAndThePixelAreServedAndLogged) {
    const auto bid = ordered_json::parse(auction(bidRequest(728, 90).dump())->body)["seatbid"][0]["bid"][0];
    std::string pixel = onServer(imageSources(bid["adm"].get<std::string>())[1], server_);
    // Fills in the price the way a client would after the auction. If the macro were missing, find
    // would return npos and replace would throw, which fails the test.
    pixel.replace(pixel.find("{AUCTION_PRICE}"), std::string("{AUCTION_PRICE}").size(), "0.1");
    // The macro is left in place here, so the log must later show the win notice with its literal
    // ${AUCTION_PRICE}.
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

    // Counting goes by the path alone, so the query with its ids and price does not matter.
    EXPECT_EQ(server_.count(devserver::kWinNoticePath), 1u);
    EXPECT_EQ(server_.count(devserver::kPixelPath), 1u);
    const auto requests = server_.requests();
    // The auction itself is the first entry, followed by the win notice and the pixel in the order
    // they were sent. The checks on target below compare the path together with its query.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, devserver::kAuctionPath);
    EXPECT_EQ(requests[0].body, bidRequest(728, 90).dump());
    EXPECT_EQ(requests[1].target, "/bidder/win?bid=bid-a1&imp=slot-1&price=${AUCTION_PRICE}");
    EXPECT_EQ(requests[2].target, "/bidder/pixel?bid=bid-a1&imp=slot-1&price=0.1");
}

// An unescaped & would end the imp parameter early, and a double quote would close the src
// attribute. In the query they become %26 and %22, while impid in the JSON keeps the original
// text, because the requester matches it against its own id.
TEST_F(BidderTest, IdsFromTheRequestAreEscapedInTheAddresses) {
    const auto reply = auction(R"({"id": "d", "imp": [{"id": "a&b \"c\"/d", "banner": {"w": 728, "h": 90}}]})");
    ASSERT_TRUE(reply);
    const auto bid = ordered_json::parse(reply->body)["seatbid"][0]["bid"][0];
    EXPECT_EQ(bid["impid"], "a&b \"c\"/d");
    EXPECT_EQ(onServer(imageSources(bid["adm"].get<std::string>())[1], server_),
              "/bidder/pixel?bid=bid-a1&imp=a%26b%20%22c%22%2Fd&price={AUCTION_PRICE}");
    EXPECT_EQ(onServer(bid["nurl"].get<std::string>(), server_),
              "/bidder/win?bid=bid-a1&imp=a%26b%20%22c%22%2Fd&price=${AUCTION_PRICE}");
}

// Follows the whole chain as a client would: verify, take the auction address from that reply,
// post the bid request there, then fetch the creative. The two modules have to agree on the
// address although neither is told it here.
TEST(BidderProgramConfig, ExampleConfigurationBidsOnTheProgrammaticSizeFromTheVerifiedEndpoint) {
    // Each section is taken with at(), so an example file without adService or bidder throws and
    // fails the test.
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
    // The address has to carry the port that start() picked, which no configuration file can know
    // beforehand.
    EXPECT_EQ(endpoint, server.baseUrl() + devserver::kAuctionPath);

    // The client wants a path and adds the host itself, so the base is cut off. Base addresses
    // have no closing slash, which leaves the path's leading one in place.
    const auto reply =
        client.Post(endpoint.substr(server.baseUrl().size()), bidRequest(728, 90).dump(), "application/json");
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
