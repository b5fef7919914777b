// Loads against the fake network: the request, the reply forms, failures, threads and lifetimes.

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/http/client.hpp"
#include "engine/nativeads/native_response.hpp"
#include "engine/render/texture.hpp"
#include "native_test_support.hpp"

namespace nativetest {
namespace {

using nlohmann::json;

TEST_F(NativeAdsTest, TheRequestCarriesTheUnitTheNativeRequestTheAppAndTheDevice) {
    auto loader = makeLoader("unit-7");
    loadAd(*loader);
    // A copy taken under the fake network's lock; index 0 is the body of the single auction post.
    const auto requests = network.requests();
    ASSERT_EQ(requests.size(), 1u);
    const json request = json::parse(requests[0]);
    EXPECT_EQ(request["id"].get<std::string>().size(), 16u);
    EXPECT_EQ(request["imp"][0]["tagid"], "unit-7");
    EXPECT_EQ(request["imp"][0]["native"]["ver"], "1.2");
    // The native request travels as a string holding JSON inside the outer JSON, so it needs a
    // parse of its own.
    const json native = json::parse(request["imp"][0]["native"]["request"].get<std::string>());
    // Each asset is flattened to its id and kind, so that one comparison checks ids, kinds and
    // order: an asset with id 2 and an image of type 3 becomes "2 img3".
    std::vector<std::string> assets;
    for (const json& a : native["assets"])
        assets.push_back(std::to_string(a["id"].get<int>()) + (a.contains("title") ? " title" : "") +
                         (a.contains("img") ? " img" + std::to_string(a["img"]["type"].get<int>()) : "") +
                         (a.contains("data") ? " data" : ""));
    EXPECT_EQ(assets, (std::vector<std::string>{"1 title", "2 img3", "3 img1", "4 data", "5 img3", "6 img3"}));
    // Compares the whole object, so an extra key under "app" fails as well as a wrong value.
    EXPECT_EQ(request["app"], (json{{"bundle", "com.example.testracer"}, {"name", "Test Racer"}, {"ver", "1.2.3"}}));
    EXPECT_EQ(request["device"]["ifa"].get<std::string>().size(), 32u);
    EXPECT_EQ(request["device"]["w"], 1280);
    EXPECT_EQ(request["device"]["h"], 720);
    EXPECT_FALSE(request["device"]["os"].get<std::string>().empty());
    EXPECT_EQ(request["cur"], json::array({"USD"}));
}

// The rows cover the four pairings of string or object with wrapped or bare. The icon without a
// type is tried in one of them only.
struct FormCase {
    const char* name;
    bool admAsString;
    bool wrapped;
    bool iconById;
};

class ReplyFormTest : public NativeAdsTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ReplyFormTest, GivesTheWholeAd) {
    json markup = nativeMarkup(network);
    // Asset 2 is the icon, with id 3. Without its type only the id is left to tell it from a main
    // image, and the icon checks below must still hold.
    if (GetParam().iconById) markup["assets"][2]["img"].erase("type");
    json adm = GetParam().wrapped ? json{{"native", markup}} : markup;
    // Assigning the dumped text turns the value into a JSON string, so bidReply() embeds it quoted
    // and escaped instead of as an object.
    if (GetParam().admAsString) adm = adm.dump();
    auto loader = makeLoader();
    loadWith(*loader, {200, bidReply(adm)});
    // Fatal, because the next line takes the first ad; the recorded failures are printed to show
    // why there was none.
    ASSERT_EQ(recorder.ads.size(), 1u) << ::testing::PrintToString(recorder.failures);
    const NativeAd& ad = *recorder.ads[0];
    EXPECT_EQ(ad.adUnitId(), "unit-1");
    EXPECT_EQ(ad.getHeadlineText(), "Fresh Tyres Weekend");
    EXPECT_EQ(ad.getAdvertiserText(), "Example Tyres");
    // Only the images shown are fetched: the first main image and the icon.
    ASSERT_EQ(ad.getImageTextures().size(), 1u);
    // The path /img/0.png gives 8 + 0 = 8 pixels, while the second main image would be 9 wide, so
    // the width also tells which one was used.
    EXPECT_EQ(ad.getImageTextures()[0]->width(), 8);
    EXPECT_EQ(ad.getImageTextures()[0]->sourceUrl, network.url("/img/0.png"));
    auto fetched = network.queries("image");
    // The two downloads may reach the server in either order, so the paths are sorted before they
    // are compared.
    std::sort(fetched.begin(), fetched.end());
    EXPECT_EQ(fetched, (std::vector<std::string>{"/icon.png", "/img/0.png"}));
    ASSERT_TRUE(ad.getIconTexture());
    EXPECT_EQ(ad.getIconTexture()->width(), 6);
    EXPECT_EQ(engine::textureFormatName(ad.getIconTexture()->format()), std::string("RGBA32"));
    ASSERT_TRUE(ad.getAdChoicesLogoTexture());
    // The network served only the two paths above, so this texture was not downloaded from it.
    EXPECT_EQ(ad.getAdChoicesLogoTexture()->width(), 20);
    // Loading an ad must not count as showing it.
    EXPECT_FALSE(ad.impressionRecorded());
}

INSTANTIATE_TEST_SUITE_P(Forms, ReplyFormTest,
                         ::testing::Values(FormCase{"StringWrapped", true, true, false},
                                           FormCase{"StringBare", true, false, false},
                                           FormCase{"ObjectWrapped", false, true, false},
                                           FormCase{"ObjectBare", false, false, true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// One reply and the start of the failure text it must lead to. Bodies that begin with @ stand for
// replies which need the network's port or the JSON builder, neither of which is at hand when the
// table is made.
struct FailureCase {
    const char* name;
    int status;
    const char* body;  // "@markup-without-title", "@missing-image" and "@no-bid" are made by the test
    const char* expected;
};

class FailureTest : public NativeAdsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, FailsWithAClearText) {
    std::string body = GetParam().body;
    json markup = nativeMarkup(network);
    if (body == "@markup-without-title") {
        // Position 0 is the title asset; the rest of the markup stays valid, so the title is the
        // only thing that can be at fault.
        markup["assets"].erase(0);
        body = bidReply(markup);
    } else if (body == "@missing-image") {
        // This has to be the first main image, as the second is not fetched and a bad address
        // there would go unnoticed.
        markup["assets"][1]["img"]["url"] = network.url("/missing.png");
        body = bidReply(markup);
    } else if (body == "@no-bid") {
        // A seat with an empty bid list, sent with status 200. It must read as a malformed reply,
        // unlike status 204, which is an ordinary no fill.
        body = json{{"id", "r"}, {"seatbid", json::array({json{{"bid", json::array()}}})}}.dump();
    }
    auto loader = makeLoader();
    loadWith(*loader, {GetParam().status, body});
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_TRUE(recorder.ads.empty());
    // rfind with position 0 can match only at the very start, so this is a prefix test. The
    // ImageMissing row needs it because the rest of its text holds a port that differs from run to
    // run.
    EXPECT_EQ(recorder.failures[0].rfind(GetParam().expected, 0), 0u) << recorder.failures[0];
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FailureTest,
    ::testing::Values(FailureCase{"NoContent", 204, "", "NoFill: no fill"},
                      FailureCase{"ServerError", 500, "oops", "NetworkError: the ad network answered HTTP 500"},
                      FailureCase{"BadJson", 200, "{\"seatbid\": [", "InternalError: the bid reply is not JSON"},
                      FailureCase{"NoBid", 200, "@no-bid", "InternalError: the bid reply has no bid"},
                      FailureCase{"NoTitle", 200, "@markup-without-title", "InternalError: the native ad has no title"},
                      FailureCase{"ImageMissing", 200, "@missing-image", "NetworkError: the image http://"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(NativeAdsTest, AnUnreachableNetworkIsANetworkError) {
    // Works on a copy of the current settings, so only the address differs from what the fixture
    // set up. It takes effect through configure(), before the loader is made.
    engine::nativeads::ClientSettings settings = client().settings();
    settings.networkUrl = "http://127.0.0.1:1/auction";
    client().configure(settings);
    auto loader = makeLoader();
    loader->loadAd({});
    // Waits on the client's count rather than on the recorder: once it is zero the outcome has
    // been delivered, so exactly one failure can be asserted.
    ASSERT_TRUE(eventually([&] { return client().loadsInFlight() == 0; }));
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(recorder.failures[0].rfind("NetworkError: ", 0), 0u) << recorder.failures[0];
}

TEST_F(NativeAdsTest, ALoaderNotBuiltForNativeAdsFailsAsAnInvalidRequest) {
    // Built straight from the builder with nothing but an engine and a unit, so the recorder has
    // to be attached by hand on the next line.
    auto loader = AdLoader::Builder(*engine, "unit-1").build();
    recorder.listen(*loader);
    loader->loadAd({});
    ASSERT_TRUE(eventually([&] { return client().loadsInFlight() == 0; }));
    EXPECT_EQ(recorder.failures, std::vector<std::string>{"InvalidRequest: the loader was not built for native ads"});
}

TEST(NativeReply, ThePriceGoesIntoTrackersAndTheValue) {
    // Holds a control character in the title, two price macros in one tracker, and two addresses
    // whose schemes are not http. The expectations below have the character removed, both macros
    // filled in, the file tracker dropped and the link left empty.
    const json adm{{"assets", json::array({json{{"id", 1}, {"title", {{"text", "T\x01itle"}}}}})},
                   {"imptrackers",
                    json::array({"http://127.0.0.1/i?p=${AUCTION_PRICE}&q=${AUCTION_PRICE}", "file:///etc/passwd"})},
                   {"link", {{"url", "javascript:alert(1)"}}}};
    const auto reading = engine::nativeads::readBidReply(200, bidReply(adm, 1.5));
    ASSERT_TRUE(reading.ok) << reading.error.toString();
    EXPECT_EQ(reading.ad.headline, "Title");
    EXPECT_EQ(reading.ad.impressionTrackers, std::vector<std::string>{"http://127.0.0.1/i?p=1.5&q=1.5"});
    EXPECT_EQ(reading.ad.linkUrl, "");
    // The bid price is for a thousand impressions, so one impression at 1.5 is worth 0.0015, which
    // is 1500 millionths.
    EXPECT_EQ(reading.ad.value.valueMicros, 1500);
    EXPECT_EQ(reading.ad.value.precision, engine::nativeads::PrecisionType::Precise);
    // The reply names no currency here, so this is the default; the second half sets one at the
    // top level of the reply.
    EXPECT_EQ(reading.ad.value.currencyCode, "USD");

    json reply = json::parse(bidReply(adm, 2));
    reply["cur"] = "EUR";
    const auto euros = engine::nativeads::readBidReply(200, reply.dump());
    ASSERT_TRUE(euros.ok);
    EXPECT_EQ(euros.ad.value.currencyCode, "EUR");
    EXPECT_EQ(euros.ad.value.valueMicros, 2000);
    // The price as the reply wrote it.
    EXPECT_EQ(euros.ad.impressionTrackers, std::vector<std::string>{"http://127.0.0.1/i?p=2.0&q=2.0"});
}

// Texts longer than the request asks for are cut there; trackers past the most of their kind are
// left out.
TEST(NativeReply, LongTextsAreCutAndTrackersCapped) {
    using engine::nativeads::kMaxAdvertiserCharacters;
    using engine::nativeads::kMaxHeadlineCharacters;
    using engine::nativeads::kMaxTrackersPerKind;
    // The piece used for the headline, C3 A9, is one character in two UTF-8 bytes. A limit counted
    // in bytes would cut the headline to half the expected length, so this checks that characters
    // are counted.
    auto repeated = [](std::string_view piece, std::size_t times) {
        std::string text;
        for (std::size_t i = 0; i < times; ++i) text += piece;
        return text;
    };
    auto urls = [](const char* kind, std::size_t count) {
        json list = json::array();
        for (std::size_t i = 0; i < count; ++i) list.push_back(fmt::format("http://127.0.0.1/{}/{}", kind, i));
        return list;
    };
    // Runs once exactly at the limits and once a single item past them. The expected results are
    // the same both times: nothing is cut in the first round, and just the surplus in the second.
    for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(extra);
        json events = json::array();
        for (const json& url : urls("e", kMaxTrackersPerKind + extra))
            events.push_back(json{{"event", 1}, {"method", 1}, {"url", url}});
        const json adm{
            {"assets",
             json::array({json{{"id", 1}, {"title", {{"text", repeated("\xC3\xA9", kMaxHeadlineCharacters + extra)}}}},
                          json{{"id", 4}, {"data", {{"value", repeated("x", kMaxAdvertiserCharacters + extra)}}}}})},
            {"link", {{"url", "http://127.0.0.1/l"}, {"clicktrackers", urls("c", kMaxTrackersPerKind + extra)}}},
            {"imptrackers", urls("i", kMaxTrackersPerKind + extra)},
            {"eventtrackers", events}};
        const auto reading = engine::nativeads::readBidReply(200, bidReply(adm));
        ASSERT_TRUE(reading.ok) << reading.error.toString();
        EXPECT_EQ(reading.ad.headline, repeated("\xC3\xA9", kMaxHeadlineCharacters));
        EXPECT_EQ(reading.ad.advertiser, repeated("x", kMaxAdvertiserCharacters));
        EXPECT_EQ(reading.ad.clickTrackers.size(), kMaxTrackersPerKind);
        // The last one kept has index kMaxTrackersPerKind - 1, which shows that the list is cut at
        // its end and not at its start.
        EXPECT_EQ(reading.ad.clickTrackers.back(), fmt::format("http://127.0.0.1/c/{}", kMaxTrackersPerKind - 1));
        // Impression trackers come from two lists, imptrackers and the event 1 entries, each of
        // them full. Even with no extra that is twice the limit, so the cap must hold for the two
        // together.
        EXPECT_EQ(reading.ad.impressionTrackers.size(), kMaxTrackersPerKind);
    }
}

// Numbers where text stands read as their text, whole floats as integers; what does not fit is
// missing, and a missing title still refuses the ad.
TEST(NativeReply, FieldsOfAnotherTypeAreReadAsTheKitReadsReplies) {
    // Each asset bends one rule. Id 7 is not the icon's usual id, so type 1.0 must count as 1 to
    // make it the icon. Type 3.5 is not whole and counts as missing, so id 2 makes that one the
    // main image. The event given as the string "1" does not match the number, and its tracker is
    // left out.
    const json adm{
        {"assets", json::array({json{{"id", 1.0}, {"title", {{"text", 2024}}}},
                                json{{"id", 7}, {"img", {{"type", 1.0}, {"url", "http://127.0.0.1/icon.png"}}}},
                                json{{"id", 2}, {"img", {{"type", 3.5}, {"url", "http://127.0.0.1/main.png"}}}},
                                json{{"id", 4.0}, {"data", {{"value", 12.5}}}}})},
        {"eventtrackers", json::array({json{{"event", 1.0}, {"method", 1.0}, {"url", "http://127.0.0.1/e"}},
                                       json{{"event", "1"}, {"method", 1}, {"url", "http://127.0.0.1/no"}}})},
        {"privacy", json::array({"http://127.0.0.1/p"})}};
    json reply = json::parse(bidReply(adm));
    // A number where a currency code belongs is kept as its digits, "978", and not looked up or
    // replaced by the default.
    reply["cur"] = 978;
    const auto reading = engine::nativeads::readBidReply(200, reply.dump());
    ASSERT_TRUE(reading.ok) << reading.error.toString();
    EXPECT_EQ(reading.ad.headline, "2024");
    EXPECT_EQ(reading.ad.iconUrl, "http://127.0.0.1/icon.png");
    EXPECT_EQ(reading.ad.imageUrls, std::vector<std::string>{"http://127.0.0.1/main.png"});
    EXPECT_EQ(reading.ad.advertiser, "12.5");
    EXPECT_EQ(reading.ad.impressionTrackers, std::vector<std::string>{"http://127.0.0.1/e"});
    // An array cannot be read as text, so the field counts as missing. Unlike the title this one
    // is optional, and the ad is still accepted.
    EXPECT_EQ(reading.ad.privacyUrl, "");
    EXPECT_EQ(reading.ad.value.currencyCode, "978");

    // Three titles without usable text: an object in place of the text, a null text, and a bare
    // string where the title object should be.
    for (const json& title : {json{{"text", {{"en", "Title"}}}}, json{{"text", nullptr}}, json("Title")}) {
        SCOPED_TRACE(title.dump());
        const json untitled{{"assets", json::array({json{{"id", 1}, {"title", title}}})}};
        const auto refused = engine::nativeads::readBidReply(200, bidReply(untitled));
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error.message, "the native ad has no title");
    }
}

TEST(NativeReply, AnAdMayListEightImageAssetsAtMost) {
    for (const std::size_t listed : {std::size_t{8}, std::size_t{9}}) {
        json assets = json::array({json{{"id", 1}, {"title", {{"text", "Title"}}}}});
        assets.push_back(json{{"id", 3}, {"img", {{"type", 1}, {"url", "http://127.0.0.1/icon.png"}}}});
        // Starts at 1 because the icon already counts as one image. With 8 listed there are 7 main
        // images and the ad is read; with 9 there are 8, and the icon takes the total past the
        // limit.
        for (std::size_t i = 1; i < listed; ++i)
            assets.push_back(
                json{{"id", 10 + i}, {"img", {{"type", 3}, {"url", fmt::format("http://127.0.0.1/{}.png", i)}}}});
        const auto reading = engine::nativeads::readBidReply(200, bidReply(json{{"assets", assets}}));
        // Ties the literal 8 to the constant: if the limit changes, this test fails until its
        // numbers and the message text are brought into line.
        if (listed == engine::nativeads::kMaxImageAssets) {
            ASSERT_TRUE(reading.ok) << reading.error.toString();
            EXPECT_EQ(reading.ad.imageUrls.size(), listed - 1);
        } else {
            EXPECT_FALSE(reading.ok);
            EXPECT_EQ(reading.error.toString(), "InternalError: the native ad lists more than 8 images");
        }
    }
}

// ---------------------------------------------------------------- image limits and the budget

// The fake network's main image is 8 x 4 (128 bytes decoded), its icon 6 x 6 (144 bytes).
struct ImageLimitCase {
    const char* name;
    engine::http::ImageLimits image;
    engine::http::ImageLimits icon;
    std::size_t budget;
    bool withIcon;
    const char* refusedPath;  // null: the ad loads
    const char* reason;
    std::size_t heldBytes;  // while the ad lives
};

class ImageLimitTest : public NativeAdsTest, public ::testing::WithParamInterface<ImageLimitCase> {};

TEST_P(ImageLimitTest, RefusesAnImagePastItsLimitOrTheBudget) {
    const ImageLimitCase& c = GetParam();
    engine::nativeads::ClientSettings settings = client().settings();
    settings.imageLimits = c.image;
    settings.iconLimits = c.icon;
    settings.decodedImageBudget = c.budget;
    client().configure(settings);
    json markup = nativeMarkup(network);
    // Removes the icon asset, so that the budget rows deal with the main image's bytes alone. It
    // has to happen before the reply is built from the markup.
    if (!c.withIcon) markup["assets"].erase(2);
    auto loader = makeLoader();
    loadWith(*loader, {200, bidReply(markup)});
    if (c.refusedPath) {
        // One bad image refuses the whole ad, even where the other image is within its limit.
        EXPECT_TRUE(recorder.ads.empty());
        EXPECT_EQ(recorder.failures,
                  std::vector<std::string>{fmt::format("InternalError: the image {} could not be decoded: {}",
                                                       network.url(c.refusedPath), c.reason)});
    } else {
        ASSERT_EQ(recorder.ads.size(), 1u) << ::testing::PrintToString(recorder.failures);
        EXPECT_EQ(recorder.ads[0]->getIconTexture() != nullptr, c.withIcon);
    }
    // Checked for refused loads too, where it must be 0: bytes taken for an image that did decode
    // have to be given back when its partner fails.
    EXPECT_EQ(client().decodedImageBytes(), c.heldBytes);
    // Drops the recorded ads, and with them the textures, so the count must fall to zero.
    recorder.ads.clear();
    EXPECT_EQ(client().decodedImageBytes(), 0u);
}

// Far above the 272 bytes both images need, so in the rows that use it only the width and height
// limits can refuse an image.
constexpr std::size_t kRoomy = 1 << 20;

// Decoded size is width x height x 4 bytes, so the two images hold 128 + 144 = 272 bytes. The
// refusing rows take one pixel off a single side, or one byte off the budget, to pin each limit at
// its exact edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageLimitTest,
    ::testing::Values(ImageLimitCase{"AtTheLimits", {8, 4}, {6, 6}, kRoomy, true, nullptr, "", 128 + 144},
                      ImageLimitCase{"ImageTooWide",
                                     {7, 4},
                                     {6, 6},
                                     kRoomy,
                                     true,
                                     "/img/0.png",
                                     "image of 8x4 pixels is over the limit of 7x4",
                                     0},
                      ImageLimitCase{"ImageTooTall",
                                     {8, 3},
                                     {8, 8},
                                     kRoomy,
                                     true,
                                     "/img/0.png",
                                     "image of 8x4 pixels is over the limit of 8x3",
                                     0},
                      ImageLimitCase{"IconTooLarge",
                                     {8, 4},
                                     {6, 5},
                                     kRoomy,
                                     true,
                                     "/icon.png",
                                     "image of 6x6 pixels is over the limit of 6x5",
                                     0},
                      // A decode counts twice until its texture is made.
                      ImageLimitCase{"BudgetOfTwiceTheImage", {8, 4}, {6, 6}, 256, false, nullptr, "", 128},
                      ImageLimitCase{"BudgetAByteShort",
                                     {8, 4},
                                     {6, 6},
                                     255,
                                     false,
                                     "/img/0.png",
                                     "image of 8x4 pixels would go past the decoded-image budget of 255 bytes",
                                     0}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(NativeAdsTest, TheBudgetCountsTheAdsAliveAndGetsBackWhatAGoneAdHeld) {
    engine::nativeads::ClientSettings settings = client().settings();
    // The first load needs 256 with nothing held. The second needs 128 + 256 = 384, which just
    // fits. The third would need 256 + 256 = 512 and is refused.
    settings.decodedImageBudget = 128 + 256;  // one ad held and a second one being decoded
    client().configure(settings);
    json markup = nativeMarkup(network);
    // Takes out the icon, whose 144 bytes would upset the sums above.
    markup["assets"].erase(2);
    auto loader = makeLoader();
    for (int i = 0; i < 3; ++i) loadWith(*loader, {200, bidReply(markup)});
    ASSERT_EQ(recorder.ads.size(), 2u);
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_NE(recorder.failures[0].find("would go past the decoded-image budget of 384 bytes"), std::string::npos)
        << recorder.failures[0];
    EXPECT_EQ(client().decodedImageBytes(), 256u);
    // Letting one ad go leaves 128 bytes held, so the next load needs 128 + 256 = 384 and fits
    // again.
    recorder.ads.erase(recorder.ads.begin());
    EXPECT_EQ(client().decodedImageBytes(), 128u);
    loadWith(*loader, {200, bidReply(markup)});
    EXPECT_EQ(recorder.ads.size(), 2u);
    // Still the one failure from the third load, since the recorder gathers outcomes over the
    // whole test.
    EXPECT_EQ(recorder.failures.size(), 1u);
}

// A bid reply or an image longer than its limit is not taken: the load fails as a network error.
TEST_F(NativeAdsTest, ABidReplyOrAnImageOverItsByteLimitFailsTheLoad) {
    const std::string reply = bidReply(nativeMarkup(network));
    // The limit applies to the encoded PNG as sent, whose length depends on the encoder, so it is
    // measured by fetching the image instead of being written down.
    const std::size_t imageBytes =
        engine::http::send({engine::http::Method::Get, network.url("/img/0.png")}).body.size();
    const std::size_t iconBytes = engine::http::send({engine::http::Method::Get, network.url("/icon.png")}).body.size();
    ASSERT_GT(imageBytes, 0u);
    ASSERT_GT(iconBytes, 0u);
    struct Case {
        const char* name;
        // The image limit covers the main image and the icon alike, which is why the passing case
        // uses the larger of the two sizes.
        std::size_t replyLimit, imageLimit;
        std::string failure;  // empty: the ad loads
    };
    // The limits are inclusive: a body of exactly the limit loads, and lowering the limit by one
    // byte makes the same body fail.
    const std::vector<Case> cases = {
        {"at the limits", reply.size(), std::max(imageBytes, iconBytes), ""},
        {"reply a byte over", reply.size() - 1, std::max(imageBytes, iconBytes),
         fmt::format("NetworkError: reply body over the limit of {} bytes", reply.size() - 1)},
        {"image a byte over", reply.size(), imageBytes - 1,
         fmt::format("NetworkError: the image {} could not be downloaded: reply body over the limit of {} bytes",
                     network.url("/img/0.png"), imageBytes - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::nativeads::ClientSettings settings = client().settings();
        settings.maxReplyBytes = c.replyLimit;
        settings.maxImageBytes = c.imageLimit;
        client().configure(settings);
        // The recorder is shared by the cases, so what an earlier one left has to go before
        // outcomes are counted.
        recorder.ads.clear();
        recorder.failures.clear();
        auto loader = makeLoader();
        loadWith(*loader, {200, reply});
        if (c.failure.empty()) {
            EXPECT_EQ(recorder.ads.size(), 1u) << ::testing::PrintToString(recorder.failures);
        } else {
            EXPECT_EQ(recorder.failures, std::vector<std::string>{c.failure});
        }
    }
}

TEST_F(NativeAdsTest, TheImageAndTheIconAreFetchedAtOnce) {
    // Each of the two is answered only once the other is asked for: one after the other, the first
    // would run out of time.
    engine::nativeads::ClientSettings settings = client().settings();
    // Must stay well below the 60 seconds for which the fake network holds an unpaired request, so
    // that fetching in turn shows up as a timeout and a failed load.
    settings.http.totalTimeout = std::chrono::milliseconds{2'000};
    client().configure(settings);
    json markup = nativeMarkup(network);
    // Positions 1 and 2 are the first main image and the icon, the two that are fetched.
    markup["assets"][1]["img"]["url"] = network.url("/pair/image.png");
    markup["assets"][2]["img"]["url"] = network.url("/pair/icon.png");
    auto loader = makeLoader();
    loadWith(*loader, {200, bidReply(markup)});
    ASSERT_EQ(recorder.ads.size(), 1u) << ::testing::PrintToString(recorder.failures);
    EXPECT_EQ(recorder.ads[0]->getImageTextures().at(0)->width(), 8);
    EXPECT_EQ(recorder.ads[0]->getIconTexture()->width(), 6);
}

// ---------------------------------------------------------------- threads and lifetimes

TEST_F(NativeAdsTest, OutcomesArriveOnAWorkerThreadOncePerLoad) {
    auto loader = makeLoader();
    network.answer({200, bidReply(nativeMarkup(network))});
    // Started without waiting in between, so three loads of one loader are in flight together and
    // each must report on its own.
    for (int i = 0; i < 3; ++i) loader->loadAd({});
    ASSERT_TRUE(eventually([&] { return client().loadsInFlight() == 0; }));
    // Adds a failure, so that the thread check below covers both kinds of outcome.
    loadWith(*loader, {204, ""});
    ASSERT_EQ(recorder.ads.size(), 3u);
    ASSERT_EQ(recorder.failures.size(), 1u);
    // Handlers run away from the thread that called loadAd(), so code in them must not assume it
    // is on the main thread.
    for (std::thread::id t : recorder.threads) EXPECT_NE(t, std::this_thread::get_id());
}

TEST_F(NativeAdsTest, ALoaderDestroyedMidLoadNeverHearsBack) {
    auto loader = makeLoader();
    // The delay keeps the reply back long enough for the loader to be destroyed first.
    network.answer({200, bidReply(nativeMarkup(network)), std::chrono::milliseconds{300}});
    loader->loadAd({});
    // The request is recorded before its delay begins, so seeing it here means the load is truly
    // under way when the loader goes.
    ASSERT_TRUE(eventually([&] { return !network.requests().empty(); }));
    loader.reset();
    // The load itself still has to finish in the client; only after that does an empty recorder
    // prove that nothing was delivered.
    ASSERT_TRUE(eventually([&] { return client().loadsInFlight() == 0; }));
    EXPECT_EQ(recorder.outcomes(), 0u);
}

TEST_F(NativeAdsTest, AnEngineDestroyedMidLoadCancelsTheLoad) {
    auto loader = makeLoader();
    // A minute, far longer than the test should take, so the load can only end early by being
    // cancelled.
    network.answer({200, bidReply(nativeMarkup(network)), std::chrono::milliseconds{60'000}});
    loader->loadAd({});
    ASSERT_TRUE(eventually([&] { return !network.requests().empty(); }));
    engine.reset();
    // Checked straight after the reset with no waiting: destroying the engine must have delivered
    // the cancellation before it returned.
    EXPECT_EQ(recorder.failures, std::vector<std::string>{"NetworkError: cancelled"});
    EXPECT_TRUE(recorder.ads.empty());
    // The loader outlives the client: a load now does nothing.
    loader->loadAd({});
    loader.reset();
    // Still only the cancellation, so the second loadAd() reported neither an ad nor a failure.
    EXPECT_EQ(recorder.outcomes(), 1u);
}

TEST_F(NativeAdsTest, InitializeTellsEveryHandlerOnTheMainThreadInALaterFrame) {
    std::vector<std::string> told;
    client().initialize([&](const engine::nativeads::InitializationStatus& s) { told.push_back("1 " + s.networkUrl); });
    client().initialize([&](const engine::nativeads::InitializationStatus&) { told.push_back("2"); });
    // Neither handler may run inside initialize() itself; both wait for the engine's next step.
    EXPECT_TRUE(told.empty());
    engine->step(kFrame);
    EXPECT_EQ(told, (std::vector<std::string>{"1 " + network.auctionUrl(), "2"}));
    // A second step must not tell the handlers again.
    engine->step(kFrame);
    EXPECT_EQ(told.size(), 2u);
}

// ---------------------------------------------------------------- the log

TEST(LogAcrossThreads, WritesFromAnotherThreadArriveInOrderAtTheNextStep) {
    engine::Engine engine;
    std::vector<std::string> heard;
    auto subscription = engine.log().subscribe(
        [&](const std::string& message, const std::string&, engine::LogType) { heard.push_back(message); });
    std::thread writer([&] {
        for (const char* m : {"one", "two", "three"}) engine::logMessage(engine.log(), m);
    });
    // Joined first, so the three messages are certainly written before "main" and their later
    // arrival is due to queueing, not to timing.
    writer.join();
    engine::logMessage(engine.log(), "main");
    // A message from this thread reaches the subscriber at once, ahead of older ones that wait for
    // a step, so the log is not in strict time order across threads.
    EXPECT_EQ(heard, std::vector<std::string>{"main"});
    engine.step(0.02f);
    EXPECT_EQ(heard, (std::vector<std::string>{"main", "one", "two", "three"}));
    // The queue was emptied by the first step, so this one must bring nothing more.
    engine.step(0.02f);
    EXPECT_EQ(heard.size(), 4u);
}

}  // namespace
}  // namespace nativetest
