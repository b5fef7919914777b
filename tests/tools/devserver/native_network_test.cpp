/*
 * Runs a native ad network inside a live development server and checks it from outside over HTTP.
 * The fixture mounts a network built from a fixed configuration, and the tests post bid requests,
 * parse the reply, parse the markup text nested in it, and follow the image and tracker addresses
 * it names. Each served request may also change the per-unit counters, which the tests read
 * through a pointer to the mounted network and compare with what they sent. Two parametrised
 * suites reuse the fixture for tracker kinds and bid terms, and the last test loads the example
 * configuration file instead.
 */
#include "tools/devserver/native_network.hpp"
#include "tools/devserver/ad_service_config.hpp"
#include "tools/devserver/config_file.hpp"
#include "tools/devserver/dev_server.hpp"

#include "engine/http/client.hpp"
#include "engine/http/image.hpp"
#include "engine/nativeads/native_response.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using devserver::ordered_json;

const char* const kNativeNetworkConfig = R"({
  "seat": "test-seat",
  "rates": {"EUR": 0.5},
  "adUnits": {
    "tyres": {
      "headline": "Fresh Tyres Weekend",
      "sponsoredBy": "Example Tyres",
      "price": 1.5,
      "adomain": ["example.com"],
      "cat": ["IAB2"],
      "link": "https://example.com/tyres",
      "images": [
        {"width": 600, "height": 500, "background": "#102030", "label": "TYRES"},
        {"width": 320, "height": 180, "label": "SECOND"}
      ],
      "icon": {"size": 48, "background": "#405060", "label": "T"}
    },
    "plain": {
      "headline": "Plain",
      "link": "{BASE_URL}/landing",
      "privacy": "{BASE_URL}/privacy",
      "images": [{"width": 100, "height": 50}]
    },
    "empty": {"noFill": true}
  }
})";

// The Native 1.2 request of the game's own client.
const std::string kNativeRequest = engine::nativeads::nativeRequestText();

// Builds a valid bid request with one native impression for the unit, for the tests to send as it
// is or to spoil one member at a time. The second argument replaces the client's own Native
// request.
ordered_json nativeBidRequest(const std::string& unit,
                              const ordered_json& native = ordered_json::parse(kNativeRequest)) {
    ordered_json request = ordered_json::parse(R"({"id": "0123456789abcdef",
        "imp": [{"id": "1", "tagid": "", "native": {"request": "", "ver": "1.2"}}],
        "app": {"bundle": "com.example.racer", "name": "Racer", "ver": "1.0"},
        "device": {"ua": "racer-nativeads/1.0", "os": "Linux", "w": 1280, "h": 720, "ifa": "device-1"},
        "at": 1, "cur": ["USD"]})");
    request["imp"][0]["tagid"] = unit;
    // Dumped to text, so the nested request travels as a JSON string inside the JSON body. Tests
    // that need the object form overwrite this member afterwards.
    request["imp"][0]["native"]["request"] = native.dump();
    return request;
}

// Sends a request that sets nothing but the address, leaving the other members at their defaults.
engine::http::Result get(const std::string& url) {
    engine::http::Request request;
    request.url = url;
    return engine::http::send(request);
}

// The asset of a Native 1.2 response with the given id; null when there is none.
ordered_json assetWithId(const ordered_json& native, int id) {
    // A lookup on a const JSON value does not insert a missing key, so the markup must already
    // hold "assets".
    for (const ordered_json& asset : native["assets"]) {
        if (asset["id"] == id) {
            return asset;
        }
    }
    // Becomes a JSON null. Indexing that temporary yields null again, so a caller that compares a
    // member sees a mismatch where the asset is missing.
    return nullptr;
}

// Keeps the order of the markup, so comparing the result with a list checks the order of the
// assets as well as which ones are there.
std::vector<int> assetIds(const ordered_json& native) {
    std::vector<int> ids;
    for (const ordered_json& asset : native["assets"]) {
        ids.push_back(asset["id"].get<int>());
    }
    return ids;
}

// GoogleTest constructs a new fixture for each test, so each has its own server and its own
// network with counters at zero. No test depends on what another one sent.
class NativeNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto network = std::make_unique<devserver::NativeNetwork>(
            devserver::NativeNetworkConfig::fromJson(ordered_json::parse(kNativeNetworkConfig)));
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty. It
        // stays valid as long as server_ keeps the network.
        network_ = network.get();
        server_.mount(std::move(network));
        server_.start();
    }

    // The path must start with a slash, because the two parts are joined with nothing between
    // them.
    std::string url(const std::string& pathAndQuery) const { return server_.baseUrl() + pathAndQuery; }

    // Takes text instead of JSON, so that a test can also post bodies that don't parse, such as an
    // empty one.
    engine::http::Result auction(const std::string& body) const {
        return engine::http::send(engine::http::jsonPost(url(devserver::kNativeAuctionPath), body));
    }

    // The markup of the reply's only bid, parsed.
    static ordered_json admOf(const engine::http::Result& reply) {
        // The reply is parsed first, then the string in "adm" is parsed as a document of its own.
        // Check for status 200 before calling this: a body without JSON makes the parse throw.
        const ordered_json body = ordered_json::parse(reply.body);
        return ordered_json::parse(body["seatbid"][0]["bid"][0]["adm"].get<std::string>());
    }

    // Fetches a served address and decodes the PNG there.
    static engine::http::Image imageAt(const std::string& address) {
        const engine::http::Result reply = get(address);
        // EXPECT and not ASSERT, since the fatal macros return without a value and can't be used
        // in a function that returns one. After a failure the function goes on, and the caller
        // gets whatever image the decoder left.
        EXPECT_EQ(reply.status, 200) << address;
        engine::http::ImageResult decoded = engine::http::decodeImage(reply.body);
        EXPECT_TRUE(decoded.ok()) << address << ": " << decoded.error;
        // The explicit move avoids copying the pixels: returning a member of a local variable,
        // unlike the variable itself, does not move by default.
        return std::move(decoded.image);
    }

    devserver::DevServer server_;
    devserver::NativeNetwork* network_ = nullptr;  // owned by server_
};

// The markup's exact text: keys in Native 1.2's order, assets the unit lacks (sponsored-by) and
// members it has no value for left out, never null.
TEST_F(NativeNetworkTest, TheMarkupAndTheBidAreWrittenKeyByKey) {
    const engine::http::Result reply = auction(nativeBidRequest("plain").dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
    const ordered_json bid = ordered_json::parse(reply.body)["seatbid"][0]["bid"][0];
    // ordered_json keeps the members in the order they were written, so the collected keys show
    // the order on the wire.
    std::vector<std::string> keys;
    for (const auto& [key, value] : bid.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "impid", "price", "adomain", "cat", "crid", "mtype", "adm"}));
    const std::string base = server_.baseUrl();
    // Compared as raw text, so spacing and key order count too. {BASE_URL} is already replaced
    // here, while ${AUCTION_PRICE} and {VIEW_MS} must survive untouched for whoever calls the
    // trackers. The unit configures no icon, yet asset 3 is present with the default size of 64 by
    // 64.
    EXPECT_EQ(bid["adm"].get<std::string>(),
              R"({"ver":"1.2","assets":[{"id":1,"title":{"text":"Plain"}},{"id":2,"img":{"type":3,"url":")" + base +
                  R"(/native/img/plain/0.png","w":100,"h":50}},{"id":3,"img":{"type":1,"url":")" + base +
                  R"(/native/icon/plain.png","w":64,"h":64}}],"link":{"url":")" + base +
                  R"(/landing","clicktrackers":[")" + base +
                  R"(/native/track/click?unit=plain"]},"eventtrackers":[{"event":1,"method":1,"url":")" + base +
                  R"(/native/track/impression?unit=plain&cur=USD&price=${AUCTION_PRICE}"},{"event":555,"method":1,)"
                  R"("url":")" +
                  base + R"(/native/track/view?unit=plain&ms={VIEW_MS}"}],"privacy":")" + base + R"(/privacy"})");
}

// Follows one auction through each layer: the bid response, the bid, the markup in it, and finally
// the pixels behind the image addresses.
TEST_F(NativeNetworkTest, AConfiguredUnitGetsOneBidWithTheAssetsAsked) {
    const engine::http::Result reply = auction(nativeBidRequest("tyres").dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
    const ordered_json body = ordered_json::parse(reply.body);
    EXPECT_EQ(body["id"], "0123456789abcdef");
    EXPECT_EQ(body["cur"], "USD");
    ASSERT_EQ(body["seatbid"].size(), 1u);
    EXPECT_EQ(body["seatbid"][0]["seat"], "test-seat");
    ASSERT_EQ(body["seatbid"][0]["bid"].size(), 1u);
    const ordered_json& bid = body["seatbid"][0]["bid"][0];
    EXPECT_EQ(bid["impid"], "1");
    EXPECT_EQ(bid["price"], 1.5);
    // Only checked for being non-empty, as the test has no fixed value to compare with. That ids
    // differ within one reply is checked in the test with several impressions.
    EXPECT_FALSE(bid["id"].get<std::string>().empty());
    EXPECT_EQ(bid["crid"], "tyres");
    EXPECT_EQ(bid["mtype"], 4);
    ASSERT_TRUE(bid["adm"].is_string());

    const ordered_json native = admOf(reply);
    EXPECT_EQ(native["ver"], "1.2");
    // Asset 6 asks for a third main image, which the unit lacks.
    EXPECT_EQ(assetIds(native), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(assetWithId(native, 1)["title"]["text"], "Fresh Tyres Weekend");
    EXPECT_EQ(assetWithId(native, 4)["data"]["value"], "Example Tyres");
    const std::string base = server_.baseUrl();
    const ordered_json first = assetWithId(native, 2)["img"];
    // The braced pairs become a JSON object, and objects of ordered_json compare member by member
    // in order, so a reordered "url" and "type" would fail here.
    EXPECT_EQ(first, ordered_json({{"type", 3}, {"url", base + "/native/img/tyres/0.png"}, {"w", 600}, {"h", 500}}));
    const ordered_json second = assetWithId(native, 5)["img"];
    EXPECT_EQ(second, ordered_json({{"type", 3}, {"url", base + "/native/img/tyres/1.png"}, {"w", 320}, {"h", 180}}));
    const ordered_json icon = assetWithId(native, 3)["img"];
    EXPECT_EQ(icon, ordered_json({{"type", 1}, {"url", base + "/native/icon/tyres.png"}, {"w", 48}, {"h", 48}}));

    EXPECT_EQ(native["link"]["url"], "https://example.com/tyres");
    EXPECT_EQ(native["link"]["clicktrackers"], ordered_json({base + "/native/track/click?unit=tyres"}));
    // The game asks for image trackers of the impression and of the time in view.
    EXPECT_EQ(native["eventtrackers"],
              ordered_json::array(
                  {{{"event", 1},
                    {"method", 1},
                    {"url", base + "/native/track/impression?unit=tyres&cur=USD&price=${AUCTION_PRICE}"}},
                   {{"event", 555}, {"method", 1}, {"url", base + "/native/track/view?unit=tyres&ms={VIEW_MS}"}}}));
    // "tyres" configures no privacy address, so the default is sent. "plain" has its own.
    EXPECT_EQ(native["privacy"], devserver::kDefaultPrivacyUrl);

    // Every image address is served, at the size the markup states, in the configured colours.
    for (const ordered_json& img : {first, second, icon}) {
        const engine::http::Image image = imageAt(img["url"].get<std::string>());
        EXPECT_EQ(image.width, img["w"]) << img;
        EXPECT_EQ(image.height, img["h"]) << img;
    }
    const engine::http::Image firstImage = imageAt(first["url"].get<std::string>());
    // Byte offset of the pixel in row 250, column 50: 250 full rows of 600 pixels plus 50 make
    // 150050 pixels, and at four bytes each that is 600200. The next three bytes are compared with
    // the configured background #102030.
    const std::size_t inside = (250u * 600u + 50u) * 4u;
    EXPECT_EQ((std::vector<int>{firstImage.rgba[inside], firstImage.rgba[inside + 1], firstImage.rgba[inside + 2]}),
              (std::vector<int>{0x10, 0x20, 0x30}));
    const engine::http::Image iconImage = imageAt(icon["url"].get<std::string>());
    // The icon is sampled at its very first pixel, which must show the background #405060.
    EXPECT_EQ((std::vector<int>{iconImage.rgba[0], iconImage.rgba[1], iconImage.rgba[2]}),
              (std::vector<int>{0x40, 0x50, 0x60}));
}

// Runs one auction per table row against the same network, so the counters checked at the end are
// totals over the whole table.
TEST_F(NativeNetworkTest, TheAssetsFollowTheRequest) {
    struct Case {
        // Text of the "assets" array to ask for, parsed and placed in an otherwise minimal Native
        // request.
        const char* assets;
        std::vector<int> ids;  // empty: no fill
    };
    const std::vector<Case> cases = {
        // Ids are echoed whatever they are; main images go out in configured order.
        {R"([{"id": 7, "img": {"type": 3}}, {"id": 9, "title": {}}, {"id": 8, "img": {"type": 3}}])", {7, 9, 8}},
        // Without a type, id 3 is the icon and id 4 the sponsored-by text.
        {R"([{"id": 3, "img": {}}, {"id": 4, "data": {}}, {"id": 2, "img": {}}])", {3, 4, 2}},
        // What the unit doesn't have is left out unless it is required.
        {R"([{"id": 1, "title": {}}, {"id": 9, "video": {}}, {"id": 4, "data": {"type": 2}}])", {1}},
        {R"([{"id": 1, "title": {}}, {"id": 9, "video": {}, "required": 1}])", {}},
        {R"([{"id": 1, "title": {}}, {"id": 2, "img": {"type": 3}}, {"id": 5, "img": {"type": 3}},
             {"id": 6, "img": {"type": 3}, "required": 1}])",
         {}},
        // Whole numbers in any form.
        {R"([{"id": 5.0, "img": {"type": 3e0}}, {"id": 3e0, "img": {}}])", {5, 3}},
        {R"([{"id": 9, "video": {}}])", {}},
        {"[]", {}},
    };
    for (const Case& c : cases) {
        const ordered_json native = {{"ver", "1.2"}, {"assets", ordered_json::parse(c.assets)}};
        const engine::http::Result reply = auction(nativeBidRequest("tyres", native).dump());
        if (c.ids.empty()) {
            EXPECT_EQ(reply.status, 204) << c.assets;
            // A 204 carries no markup, so the row is done. This also guarantees that ids is not
            // empty when front() is called below.
            continue;
        }
        ASSERT_EQ(reply.status, 200) << c.assets << " -> " << reply.body;
        const ordered_json adm = admOf(reply);
        EXPECT_EQ(assetIds(adm), c.ids) << c.assets;
        // Picks out the first row, where ids 7 and 8 both ask for a main image with a title
        // between them. Id 7 takes image 0 and id 8 takes image 1, so images are handed out by
        // their order among the image assets and not by position in the list or by id.
        if (c.ids.front() == 7) {
            EXPECT_EQ(assetWithId(adm, 8)["img"]["url"], server_.baseUrl() + "/native/img/tyres/1.png");
        }
    }
    const auto counts = network_->counts().at("tyres");
    // Requests that end without a fill still count, so all eight rows appear here, but only the
    // four with expected ids count as fills.
    EXPECT_EQ(counts.requests, cases.size());
    EXPECT_EQ(counts.fills, 4u);
}

// The other tests send the nested request as a string. Here it is a plain object, and the reply
// must have the same assets as for the string.
TEST_F(NativeNetworkTest, TheNativeRequestMayBeAnObjectAndLinksNameThisServer) {
    ordered_json request = nativeBidRequest("plain");
    request["imp"][0]["native"]["request"] = ordered_json::parse(kNativeRequest);
    const engine::http::Result reply = auction(request.dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
    const ordered_json native = admOf(reply);
    EXPECT_EQ(assetIds(native), (std::vector<int>{1, 2, 3}));  // no sponsored-by, one image
    EXPECT_EQ(native["link"]["url"], server_.baseUrl() + "/landing");
    EXPECT_EQ(native["privacy"], server_.baseUrl() + "/privacy");
    // The icon nobody configured is drawn with its defaults.
    const engine::http::Image icon = imageAt(assetWithId(native, 3)["img"]["url"].get<std::string>());
    EXPECT_EQ(icon.width, 64);
    EXPECT_EQ(icon.height, 64);
}

// Gives members the wrong type and still expects a bid. It is the counterpart of the test for
// refused requests: a check that becomes stricter about one of these members breaks this test.
TEST_F(NativeNetworkTest, MembersTheNetworkDoesNotReadRefuseNothing) {
    // Malformed, but neither the terms, nor a native impression's members, nor what the network
    // reads of its Native request; the banner impression is skipped.
    ordered_json request = nativeBidRequest("tyres");
    request["at"] = "first";
    request["device"]["w"] = "wide";
    request["regs"] = 1;
    request["imp"][0]["secure"] = "yes";
    // Renamed so that the bid's "impid" shows which impression was answered, as the banner added
    // below uses "1".
    request["imp"][0]["id"] = "2";
    ordered_json native = ordered_json::parse(kNativeRequest);
    native["ver"] = 1.2;
    native["context"] = "game";
    request["imp"][0]["native"]["request"] = native.dump();
    // Inserted last, because it moves the native impression from index 0 to index 1 and the edits
    // above address it as index 0.
    request["imp"].insert(request["imp"].begin(), ordered_json::parse(R"({"id": "1", "banner": "728x90"})"));
    const engine::http::Result reply = auction(request.dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
    const ordered_json body = ordered_json::parse(reply.body);
    ASSERT_EQ(body["seatbid"][0]["bid"].size(), 1u);
    EXPECT_EQ(body["seatbid"][0]["bid"][0]["impid"], "2");
}

// "Tyres" differs from a configured unit only in its capital letter, so unit names are matched
// with case.
TEST_F(NativeNetworkTest, AnUnknownOrNoFillUnitGets204) {
    for (const char* unit : {"unknown", "empty", "Tyres"}) {
        const engine::http::Result reply = auction(nativeBidRequest(unit).dump());
        // A 204 has to be a real answer from the server. Checking the outcome as well tells it
        // from a request that got no reply.
        EXPECT_EQ(reply.outcome, engine::http::Outcome::Reply) << unit;
        EXPECT_EQ(reply.status, 204) << unit;
    }
    // The no-fill unit counts its requests; an unknown unit has no counts at all.
    const auto counts = network_->counts();
    // One entry for each of the three configured units, including those nobody asked for. The
    // names "unknown" and "Tyres" must not have added entries of their own.
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts.at("empty").requests, 1u);
    EXPECT_EQ(counts.at("empty").fills, 0u);
    EXPECT_EQ(counts.at("tyres").requests, 0u);
}

// Each body has a fault, and the reply must be a JSON object whose message contains the given
// reason. The reasons include the path to the faulty member, so renaming a member or rewording a
// message shows up here.
TEST_F(NativeNetworkTest, AnInvalidBidRequestGets400WithItsReason) {
    // Swaps in a whole impression and keeps the rest of the request valid, so the reported fault
    // can only come from the impression.
    const auto withImp = [](const char* imp) {
        ordered_json request = nativeBidRequest("tyres");
        request["imp"][0] = ordered_json::parse(imp);
        return request.dump();
    };
    // The argument's type decides the form sent. Text becomes a JSON string that the server has to
    // parse itself, an already parsed value goes in as an object, and a number stays a number.
    const auto withNativeRequest = [](ordered_json native) {
        ordered_json request = nativeBidRequest("tyres");
        request["imp"][0]["native"]["request"] = std::move(native);
        return request.dump();
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "not valid JSON"},
        {"[]", "must be a JSON object"},
        {R"({"imp": [{"id": "1", "tagid": "tyres", "native": {"request": {"assets": []}}}]})",
         "bid request lacks \"id\""},
        {R"({"id": "r"})", "bid request lacks \"imp\""},
        {R"({"id": "r", "imp": []})", "at least one impression"},
        {R"({"id": "r", "imp": {}})", "at least one impression"},
        {R"({"id": "r", "imp": ["tyres"]})", "imp[0]: expected object, got string"},
        {withImp(R"({"id": "1", "tagid": 7, "native": {"request": "{\"assets\": []}"}})"),
         "imp[0].tagid: expected string, got number 7"},
        {withImp(R"({"tagid": "tyres", "native": {"request": "{\"assets\": []}"}})"), "imp[0] lacks \"id\""},
        {withImp(R"({"id": "1", "tagid": "tyres", "native": "{\"assets\": []}"})"),
         "imp[0].native: expected object, got string"},
        {withImp(R"({"id": "1", "tagid": "tyres", "native": {"ver": "1.2"}})"), "imp[0].native lacks \"request\""},
        {withNativeRequest("{\"assets\": "), "imp[0].native.request is not valid JSON"},
        {withNativeRequest("[]"), "imp[0].native.request must hold a JSON object"},
        {withNativeRequest(7), "imp[0].native.request must be a JSON object or a string holding one"},
        {withNativeRequest(R"({"ver": "1.2"})"), "imp[0].native.request lacks \"assets\""},
        {withNativeRequest(ordered_json::parse(R"({"assets": {"id": 1}})")),
         "imp[0].native.request.assets: expected array, got object"},
        {withNativeRequest(R"({"assets": [1]})"), "imp[0].native.request.assets[0]: expected object, got number 1"},
        {withNativeRequest(R"({"assets": [{"title": {}}]})"), "imp[0].native.request.assets[0] lacks \"id\""},
        {withNativeRequest(R"({"assets": [{"id": "1", "title": {}}]})"),
         "imp[0].native.request.assets[0].id: expected a 64-bit signed integer, got string"},
        {withNativeRequest(R"({"assets": [{"id": 1, "title": {}}, {"id": 2, "img": {"type": "3"}}]})"),
         "imp[0].native.request.assets[1].img.type: expected a 64-bit signed integer, got string"},
        {withNativeRequest(R"({"assets": [{"id": 1, "title": "headline"}]})"),
         "imp[0].native.request.assets[0].title: expected object, got string"},
        {withNativeRequest(R"({"assets": [], "eventtrackers": {}})"),
         "imp[0].native.request.eventtrackers: expected array, got object"},
        {withNativeRequest(R"({"assets": [], "eventtrackers": [{"event": 1, "methods": 1}]})"),
         "imp[0].native.request.eventtrackers[0].methods: expected array, got number 1"},
        {withNativeRequest(R"({"assets": [], "eventtrackers": [{"methods": [1]}]})"),
         "imp[0].native.request.eventtrackers[0] needs an integer \"event\" and an array \"methods\""},
        {withNativeRequest(R"({"assets": [], "eventtrackers": [{"event": 1}]})"),
         "imp[0].native.request.eventtrackers[0] needs an integer \"event\" and an array \"methods\""},
        {withImp(R"({"id": "1", "tagid": "tyres", "bidfloor": -1, "native": {"request": "{\"assets\": []}"}})"),
         "imp[0].bidfloor must be a number of at least 0"},
        {withNativeRequest(R"({"assets": [], "eventtrackers": [{"event": 1, "methods": ["img"]}]})"),
         "imp[0].native.request.eventtrackers[0].methods[0]: expected a 64-bit signed integer, got string"},
        // A nested request deeper than the JSON reader takes is refused like any unreadable one.
        {withNativeRequest(std::string(300, '[') + std::string(300, ']')), "imp[0].native.request is not valid JSON"},
    };
    for (const auto& [body, reason] : cases) {
        const engine::http::Result reply = auction(body);
        // Fatal, because the next line parses the body as the JSON error object and would throw on
        // a reply of another kind.
        ASSERT_EQ(reply.status, 400) << body;
        const ordered_json error = ordered_json::parse(reply.body);
        EXPECT_EQ(error["success"], false);
        EXPECT_NE(error["message"].get<std::string>().find(reason), std::string::npos)
            << body << " -> " << error["message"];
    }
    // Many of the bodies name "tyres", yet a request refused with 400 must not count for the unit.
    EXPECT_EQ(network_->counts().at("tyres").requests, 0u);
}

// Calls the trackers directly without an auction before them, so requests and fills stay at zero
// while the other figures grow. A tracker needs no matching bid to be counted.
TEST_F(NativeNetworkTest, TrackersCountPerUnitAndTheReportShowsThem) {
    for (const char* tracker : {
             "/native/track/impression?unit=tyres&price=1.5",
             "/native/track/impression?unit=tyres&price=1.5",
             "/native/track/impression?unit=plain",  // without a price: the unit's own, 1.0
             "/native/track/click?unit=tyres",
             "/native/track/view?unit=tyres&ms=12000",
             "/native/track/view?unit=tyres&ms=400",
             "/native/track/view?unit=plain&ms=0",
         }) {
        const engine::http::Result reply = get(url(tracker));
        EXPECT_EQ(reply.status, 204) << tracker;
        EXPECT_EQ(reply.body, "") << tracker;
    }
    const ordered_json report = ordered_json::parse(get(url(devserver::kNativeReportPath)).body);
    const ordered_json& tyres = report["adUnits"]["tyres"];
    EXPECT_EQ(tyres["requests"], 0);
    EXPECT_EQ(tyres["fills"], 0);
    EXPECT_EQ(tyres["impressions"], 2);
    EXPECT_EQ(tyres["clicks"], 1);
    // A price is for a thousand impressions: two at 1.5 add up to 3, which is 0.003 in revenue.
    EXPECT_DOUBLE_EQ(tyres["revenue"].get<double>(), 0.003);
    // The report gives seconds: 12000 ms and 400 ms make 12400 ms, or 12.4.
    EXPECT_DOUBLE_EQ(tyres["secondsInView"].get<double>(), 12.4);
    EXPECT_EQ(report["adUnits"]["plain"]["impressions"], 1);
    EXPECT_DOUBLE_EQ(report["adUnits"]["plain"]["revenue"].get<double>(), 0.001);
    EXPECT_EQ(
        report["adUnits"]["empty"],
        ordered_json::parse(
            R"({"requests": 0, "fills": 0, "impressions": 0, "clicks": 0, "revenue": 0.0, "secondsInView": 0.0})"));
}

// An empty price is refused although a missing one is accepted, and an unreplaced {VIEW_MS} is
// refused although an unreplaced ${AUCTION_PRICE} is accepted. JPY fails because the configuration
// has no rate for it, 1e400 because it exceeds a double, and the long run of nines because it
// exceeds 64 bits.
TEST_F(NativeNetworkTest, ABadTrackerGets400AndIsNotCounted) {
    for (const char* tracker : {
             "/native/track/impression",
             "/native/track/impression?unit=unknown&price=1",
             "/native/track/impression?unit=tyres&price=",
             "/native/track/impression?unit=tyres&cur=JPY&price=1",
             "/native/track/impression?unit=tyres&price=-1",
             "/native/track/impression?unit=tyres&price=nan",
             "/native/track/impression?unit=tyres&price=inf",
             "/native/track/impression?unit=tyres&price=1e400",
             "/native/track/impression?unit=tyres&price=1.5x",
             "/native/track/click",
             "/native/track/click?unit=",
             "/native/track/view?unit=tyres",
             "/native/track/view?unit=tyres&ms={VIEW_MS}",
             "/native/track/view?unit=tyres&ms=-5",
             "/native/track/view?unit=tyres&ms=1.5",
             "/native/track/view?unit=tyres&ms=99999999999999999999",
             "/native/track/view?unit=nobody&ms=5",
         }) {
        const engine::http::Result reply = get(url(tracker));
        EXPECT_EQ(reply.status, 400) << tracker;
        EXPECT_EQ(ordered_json::parse(reply.body)["success"], false) << tracker;
    }
    // Looks at every unit and not just "tyres", so that a bad tracker counted for the wrong unit
    // would be noticed too.
    for (const auto& [unit, counts] : network_->counts()) {
        EXPECT_EQ(counts.impressions, 0u) << unit;
        EXPECT_EQ(counts.clicks, 0u) << unit;
        EXPECT_EQ(counts.priceSum, 0.0) << unit;
        EXPECT_EQ(counts.millisecondsInView, 0u) << unit;
    }
}

// Eight threads each do ten rounds, so 80 of each call arrive, many of them at the same time. If
// two updates overwrote each other, a total would end below the expected one.
TEST_F(NativeNetworkTest, RequestsServedAtOnceAreAllCounted) {
    constexpr int kClients = 8;
    constexpr int kRounds = 10;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([this] {
            for (int round = 0; round < kRounds; ++round) {
                EXPECT_EQ(auction(nativeBidRequest("tyres").dump()).status, 200);
                EXPECT_EQ(get(url("/native/track/impression?unit=tyres&price=2")).status, 204);
                EXPECT_EQ(get(url("/native/track/view?unit=tyres&ms=10")).status, 204);
            }
        });
    }
    // The threads use the fixture's server, so they must finish before the counters are read and
    // before the fixture goes away. Destroying a thread that was not joined would end the program.
    for (std::thread& client : clients) {
        client.join();
    }
    const auto counts = network_->counts().at("tyres");
    EXPECT_EQ(counts.requests, std::uint64_t{kClients * kRounds});
    EXPECT_EQ(counts.fills, std::uint64_t{kClients * kRounds});
    EXPECT_EQ(counts.impressions, std::uint64_t{kClients * kRounds});
    // Each impression is priced at 2 per thousand and brings in 0.002, so 80 of them make 0.16.
    EXPECT_DOUBLE_EQ(counts.revenue(), kClients * kRounds * 0.002);
    EXPECT_EQ(counts.millisecondsInView, std::uint64_t{kClients * kRounds * 10});
}

// The lines come in name order, not in the order of the configuration, where "tyres" is first. The
// expected text also fixes the singular after a 1, four decimals for revenue (1.5 / 1000 = 0.0015)
// and one for seconds (12440 ms becomes 12.4).
TEST_F(NativeNetworkTest, TheSummaryHasALinePerUnit) {
    ASSERT_EQ(auction(nativeBidRequest("tyres").dump()).status, 200);
    ASSERT_EQ(auction(nativeBidRequest("tyres").dump()).status, 200);
    ASSERT_EQ(auction(nativeBidRequest("empty").dump()).status, 204);
    for (const char* tracker : {"/native/track/impression?unit=tyres&price=1.5", "/native/track/click?unit=tyres",
                                "/native/track/view?unit=tyres&ms=12440"}) {
        ASSERT_EQ(get(url(tracker)).status, 204) << tracker;
    }
    EXPECT_EQ(network_->summary(),
              "native empty: 1 request, 0 fills, 0 impressions, 0 clicks, revenue 0.0000 USD, 0.0 s in view\n"
              "native plain: 0 requests, 0 fills, 0 impressions, 0 clicks, revenue 0.0000 USD, 0.0 s in view\n"
              "native tyres: 2 requests, 2 fills, 1 impression, 1 click, revenue 0.0015 USD, 12.4 s in view\n");
    // A network without units gives an empty summary, not a heading or a blank line. It needs no
    // server for this.
    EXPECT_EQ(devserver::NativeNetwork(devserver::NativeNetworkConfig{}).summary(), "");
}

// Indices count from 0, so "tyres" with two images has no 2.png and "plain" has no 1.png. An index
// too large for a 64-bit integer must end as an ordinary 404 as well.
TEST_F(NativeNetworkTest, OnlyConfiguredImagesAreServed) {
    for (const char* missing :
         {"/native/img/tyres/2.png", "/native/img/plain/1.png", "/native/img/empty/0.png", "/native/img/unknown/0.png",
          "/native/img/tyres/99999999999999999999999.png", "/native/icon/unknown.png"}) {
        EXPECT_EQ(get(url(missing)).status, 404) << missing;
    }
    const engine::http::Result reply = get(url("/native/img/plain/0.png"));
    EXPECT_EQ(reply.status, 200);
    // Bytes 1 to 3 of the PNG signature spell its name. The byte before them is not a letter,
    // hence the offset.
    EXPECT_EQ(reply.body.substr(1, 3), "PNG");
}

// One tracker case. The text in eventtrackers has three meanings: a null pointer keeps the member
// as the game sends it, an empty string removes it, and other text is parsed and put in its place.
struct TrackerCase {
    const char* name;
    const char* eventtrackers;  // of the Native 1.2 request; nullptr: the game's own
    std::vector<int> events;    // of the response's eventtrackers, in order
};

// Adds the parameter to the existing fixture through WithParamInterface. TestWithParam would bring
// in a second Test base class besides the one the fixture already has.
class NativeTrackerKindTest : public NativeNetworkTest, public ::testing::WithParamInterface<TrackerCase> {};

TEST_P(NativeTrackerKindTest, OnlyTheTrackersTheRequestAllowsAreDeclared) {
    ordered_json native = ordered_json::parse(kNativeRequest);
    if (GetParam().eventtrackers) {
        // Erased in both remaining cases, so that the empty string leaves the request without the
        // member instead of with an empty array.
        native.erase("eventtrackers");
        if (*GetParam().eventtrackers) native["eventtrackers"] = ordered_json::parse(GetParam().eventtrackers);
    }
    const engine::http::Result reply = auction(nativeBidRequest("tyres", native).dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
    std::vector<int> events;
    // Held in a variable because the loop below refers to a member of it. Indexing the temporary
    // directly in the loop header could leave the loop with a dangling reference.
    const ordered_json adm = admOf(reply);
    for (const ordered_json& tracker : adm["eventtrackers"]) {
        EXPECT_EQ(tracker["method"], 1);
        events.push_back(tracker["event"]);
    }
    EXPECT_EQ(events, GetParam().events);
}

// An event is declared only if its methods include 1, in whatever position and also when written
// as 1.0. With [2] alone nothing is declared, and event 2 gets no tracker even when method 1 is
// allowed. The names become part of the test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeTrackerKindTest,
    ::testing::Values(
        TrackerCase{"AsTheGameAsks", nullptr, {1, 555}}, TrackerCase{"NoneAsked", "", {}},
        TrackerCase{"ImpressionByImage", R"([{"event": 1, "methods": [1]}])", {1}},
        TrackerCase{"ImpressionByScriptOnly", R"([{"event": 1, "methods": [2]}])", {}},
        TrackerCase{"ViewTimeToo", R"([{"event": 1, "methods": [2, 1]}, {"event": 555, "methods": [1]}])", {1, 555}},
        TrackerCase{"ViewTimeOnly", R"([{"event": 555, "methods": [1.0]}])", {555}},
        TrackerCase{"ViewableOnly", R"([{"event": 2, "methods": [1, 2]}])", {}}),
    [](const auto& param) { return std::string(param.param.name); });

// One set of bid terms with its expected result. For a status other than 200, cur and price are
// never compared and are just filled in with blanks.
struct NativeTermsCase {
    const char* name;
    const char* changes;  // merged over the request for "tyres"
    int status;
    const char* cur;
    double price;
    std::uint64_t requests;  // counted for "tyres"
};

class NativeTermsTest : public NativeNetworkTest, public ::testing::WithParamInterface<NativeTermsCase> {};

TEST_P(NativeTermsTest, BidsOnlyWhatTheRequestsTermsAllow) {
    const NativeTermsCase& c = GetParam();
    ordered_json request = nativeBidRequest("tyres");
    // A merge patch replaces arrays as a whole, so {"cur": ["JPY", "EUR"]} takes USD off the list
    // instead of adding to it.
    request.merge_patch(ordered_json::parse(c.changes));
    if (request["imp"].empty()) request["imp"] = nativeBidRequest("tyres")["imp"];
    const engine::http::Result reply = auction(request.dump());
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (c.status == 200) {
        const ordered_json body = ordered_json::parse(reply.body);
        EXPECT_EQ(body["cur"], c.cur);
        EXPECT_DOUBLE_EQ(body["seatbid"][0]["bid"][0]["price"].get<double>(), c.price);
        // The first tracker is the one for the impression, since the unchanged game request leads
        // to events 1 and 555 in that order. It has to name the currency of the bid, so that a
        // price reported later can be converted back.
        const std::string impression = admOf(reply)["eventtrackers"][0]["url"];
        EXPECT_NE(impression.find(std::string("&cur=") + c.cur + "&"), std::string::npos) << impression;
    }
    EXPECT_EQ(network_->counts().at("tyres").requests, c.requests);
    // A fill is expected only for a bid that is also counted. The test request gets its bid with
    // status 200, but its requests are 0 and so its fills are too.
    EXPECT_EQ(network_->counts().at("tyres").fills, c.status == 200 && c.requests ? 1u : 0u);
}

// JPY is passed over for EUR, the next currency with a rate, giving 1.5 * 0.5 = 0.75. No usable
// currency or too short a tmax ends before the unit is counted, whereas a blocked advertiser or
// category counts as a request without a fill. The advertiser is compared without regard to case.
INSTANTIATE_TEST_SUITE_P(Cases, NativeTermsTest,
                         ::testing::Values(NativeTermsCase{"Usd", "{}", 200, "USD", 1.5, 1},
                                           NativeTermsCase{"Eur", R"({"cur": ["JPY", "EUR"]})", 200, "EUR", 0.75, 1},
                                           NativeTermsCase{"NoRatedCurrency", R"({"cur": ["JPY"]})", 204, "", 0, 0},
                                           NativeTermsCase{"ATmaxTooShort", R"({"tmax": 5})", 204, "", 0, 0},
                                           NativeTermsCase{"BlockedAdvertiser", R"({"badv": ["Example.COM"]})", 204, "",
                                                           0, 1},
                                           NativeTermsCase{"BlockedCategory", R"({"bcat": ["IAB2"]})", 204, "", 0, 1},
                                           NativeTermsCase{"ATestIsNotCounted", R"({"test": 1})", 200, "USD", 1.5, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

// Sends eight impressions in one request, of which four get a bid. Those that can't be served are
// skipped without spoiling the others.
TEST_F(NativeNetworkTest, EveryNativeImpressionOfAKnownUnitGetsABidAtOrAboveItsFloor) {
    ordered_json request = nativeBidRequest("tyres");
    // A copy, taken before the next line empties the array. It is the template for each impression
    // below.
    const ordered_json native = request["imp"][0];
    request["imp"] = ordered_json::array();
    const auto impFor = [&](const char* id, const char* unit, const char* extra) {
        ordered_json imp = native;
        imp["id"] = id;
        imp["tagid"] = unit;
        // Merged after id and unit are set, so the extra members win. A null removes a member,
        // which is how the banner loses "native" and the untagged impression loses "tagid".
        imp.merge_patch(ordered_json::parse(extra));
        request["imp"].push_back(imp);
    };
    impFor("banner", "tyres", R"({"native": null, "banner": {"w": 300, "h": 250}})");
    impFor("no-tag", "tyres", R"({"tagid": null})");
    impFor("a", "tyres", "{}");
    impFor("unknown", "nobody", "{}");
    impFor("floor-met", "plain", R"({"bidfloor": 1})");
    // The floor is converted before comparing: 0.75 EUR at 0.5 euros per dollar is 1.5 USD,
    // exactly the unit's price, and an equal floor is met. The next one, 1.51 USD, is just above
    // it.
    impFor("floor-eur", "tyres", R"({"bidfloor": 0.75, "bidfloorcur": "EUR"})");
    impFor("floor-over", "tyres", R"({"bidfloor": 1.51})");
    impFor("named", "plain", R"({"ext": {"prebid": {"bidder": {"partner": {}}}}})");
    const engine::http::Result reply = auction(request.dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
    const ordered_json body = ordered_json::parse(reply.body);
    ASSERT_EQ(body["seatbid"].size(), 2u) << body;
    EXPECT_EQ(body["seatbid"][0]["seat"], "test-seat");
    std::vector<std::string> imps;
    // A set drops duplicates, so its size of 3 below shows that the three bids have different ids.
    std::set<std::string> ids;
    for (const ordered_json& bid : body["seatbid"][0]["bid"]) {
        imps.push_back(bid["impid"]);
        ids.insert(bid["id"].get<std::string>());
    }
    EXPECT_EQ(imps, (std::vector<std::string>{"a", "floor-met", "floor-eur"}));
    EXPECT_EQ(ids.size(), 3u);
    // The impression that names a bidder under ext.prebid is answered from a seat of that name,
    // apart from the configured seat.
    EXPECT_EQ(body["seatbid"][1]["seat"], "partner");
    EXPECT_EQ(body["seatbid"][1]["bid"][0]["impid"], "named");
    // Three impressions for "tyres" are counted: "a", "floor-eur" and "floor-over". The last is a
    // request without a fill, while the banner and the untagged one are not counted.
    EXPECT_EQ(network_->counts().at("tyres").requests, 3u);
    EXPECT_EQ(network_->counts().at("tyres").fills, 2u);
}

// A tracker marked test=1 is answered with 204 like the others but leaves the counters alone, even
// with a price of 9.
TEST_F(NativeNetworkTest, ATrackerWithoutAKnownPriceCountsTheUnitsPriceAndATestOneNothing) {
    for (const char* tracker : {
             "/native/track/impression?unit=tyres&cur=USD&price=${AUCTION_PRICE}",  // 1.5, the unit's
             "/native/track/impression?unit=tyres&cur=EUR&price=1",                 // 2 USD
             "/native/track/impression?unit=tyres&cur=USD&test=1&price=9",
             "/native/track/click?unit=tyres&test=1",
             "/native/track/view?unit=tyres&test=1&ms=500",
         }) {
        EXPECT_EQ(get(url(tracker)).status, 204) << tracker;
    }
    const devserver::NativeAdUnitCounts counts = network_->counts().at("tyres");
    EXPECT_EQ(counts.impressions, 2u);
    // Prices are added up in USD: 1.5 from the unit for the unreplaced macro, plus 1 EUR / 0.5 =
    // 2.
    EXPECT_DOUBLE_EQ(counts.priceSum, 3.5);
    EXPECT_EQ(counts.clicks, 0u);
    EXPECT_EQ(counts.millisecondsInView, 0u);
}

// Guards the example configuration against drifting from the code. It is a plain TEST because the
// fixture would mount its own configuration. DEVSERVER_EXAMPLE_CONFIG has to be defined by the
// build.
TEST(NativeNetworkExample, FillsItsDemoUnitsWithImagesOfTheirShape) {
    const ordered_json file = devserver::loadConfigFile(DEVSERVER_EXAMPLE_CONFIG);
    devserver::DevServer server;
    server.mount(
        std::make_unique<devserver::NativeNetwork>(devserver::NativeNetworkConfig::fromJson(file.at("nativeNetwork"))));
    server.start();
    const auto auction = [&](const std::string& unit) {
        return engine::http::send(
            engine::http::jsonPost(server.baseUrl() + devserver::kNativeAuctionPath, nativeBidRequest(unit).dump()));
    };
    // The ad service hands this unit to the native 300x250 billboards.
    const devserver::AdServiceConfig adService = devserver::AdServiceConfig::fromJson(file.at("adService"));
    // The payload must be the very name of a native unit, the one auctioned first in the loop
    // below. Renaming the unit in just one of the two sections fails here.
    EXPECT_EQ(adService.games.at("demo-game").adUnits.at("300x250").payload,
              std::vector<std::string>{"demo-adunit-300x250"});

    // A demo unit with the number of main images it must have and their aspect ratio in whole
    // numbers.
    struct Shape {
        const char* unit;
        std::size_t images;
        int width;  // per height
        int height;
    };
    for (const Shape& shape : {Shape{"demo-adunit-300x250", 2, 6, 5}, Shape{"demo-native-screen", 1, 16, 9},
                               Shape{"demo-native-pitwall", 1, 4, 1}}) {
        const engine::http::Result reply = auction(shape.unit);
        ASSERT_EQ(reply.status, 200) << shape.unit << ": " << reply.body;
        // The same two parses as admOf, which belongs to the fixture and can't be called from
        // here.
        const ordered_json native =
            ordered_json::parse(ordered_json::parse(reply.body)["seatbid"][0]["bid"][0]["adm"].get<std::string>());
        std::size_t images = 0;
        for (const ordered_json& asset : native["assets"]) {
            if (!asset.contains("img")) {
                continue;
            }
            const engine::http::Result png = get(asset["img"]["url"].get<std::string>());
            const engine::http::ImageResult decoded = engine::http::decodeImage(png.body);
            ASSERT_TRUE(decoded.ok()) << asset << ": " << decoded.error;
            if (asset["img"]["type"] == 3) {
                ++images;
                // Cross-multiplied to stay in whole numbers and avoid rounding. For 6:5, an image
                // of 600 by 500 gives 600 * 5 = 500 * 6 = 3000. Icons are decoded as well, but
                // they are neither counted nor held to the shape.
                EXPECT_EQ(decoded.image.width * shape.height, decoded.image.height * shape.width) << asset;
            }
        }
        EXPECT_EQ(images, shape.images) << shape.unit;
        EXPECT_EQ(assetWithId(native, 1)["title"]["text"].is_string(), true) << shape.unit;
    }
    EXPECT_EQ(auction("demo-native-nofill").status, 204);
}

}  // namespace
