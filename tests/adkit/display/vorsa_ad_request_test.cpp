/*
 * Steps billboards frame by frame against a scripted exchange on loopback and checks which
 * requests they send, in what order and at what game time. A slot first asks the ad service for an
 * ad unit; a reply with status 200 and an entry leads to the native route, another reply with an
 * entry to the programmatic one. That route looks up the agent after one second, posts a bid three
 * seconds later, then sends the win notice and the pixel and fetches the creative, stopping at the
 * first of these steps that fails. Tests set the script before they create a billboard, wait for a
 * request, and run extra frames so that an unwanted one would show.
 */
#include "adkit/display/vorsa_ad_request.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>
#include "adkit/services/ad_service.hpp"
#include "adkit/services/vorsa_ad_manager.hpp"
#include "display_test_support.hpp"
#include "engine/core/device_info.hpp"
#include "engine/http/engine_client.hpp"
#include "engine/render/material.hpp"
#include "read_gate.hpp"

namespace {

using display_test::Billboard;
using display_test::Exchange;
using display_test::ExchangeScript;
using display_test::KitRun;
using VorsaSdkScript::kAdUnitIdsPath;
using VorsaSdkScript::kAgentInfoPath;
using VorsaSdkScript::Display::kMaxBidReplyBytes;
using VorsaSdkScript::Display::kMaxMarkupBytes;
using VorsaSdkScript::Display::roundedBidFloor;

const std::string kAdUnits(kAdUnitIdsPath);
const std::string kAgent(kAgentInfoPath);

class VorsaAdRequestTest : public ::testing::Test {
protected:
    // The billboard shows its creative: all three renderers on, the creative on both properties
    // of its own material copy (the shared material untouched).
    static bool showsCreative(const Billboard& b) {
        // The size of 8 by 4 identifies the exchange's creative. `main` is tested before it is
        // used, so a surface without a texture gives false.
        auto main = b.surface->material().mainTexture();
        return b.slot->showsProgrammaticCreative() && b.shown() && main && main->width() == 8 && main->height() == 4 &&
               b.surface->material().getTexture(engine::Material::kEmissionMap) == main &&
               !b.sharedMaterial->mainTexture() && b.sharedMaterial.get() != &b.surface->material();
    }
    // Runs until `count` requests reached `path`, then a little longer for anything that follows.
    bool runUntilSeen(const std::string& path, std::size_t count = 1) {
        // `path` is compared without the query, so "/win" also finds "/win?seat=1". `count` is the
        // total since the requests were last cleared, which is why tests that keep earlier
        // billboards alive raise it with every round.
        const bool reached = run.stepUntil([&] { return exchange.seen(path).size() >= count; });
        settle();
        return reached;
    }
    // Thirty frames are half a second of game time.
    void settle(int frames = 30) { run.stepFrames(frames); }
    // One billboard's exchange with the script as it stands, run until its bid was posted and,
    // when `creativeDue`, its creative was asked for, and a second longer; the billboard is then
    // destroyed. Returns the seats of the bid reply it kept.
    std::size_t oneBoardsExchange(bool creativeDue) {
        // The checks in here are EXPECTs because a fatal assertion cannot be used in a function
        // that returns a value.
        const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
        EXPECT_TRUE(runUntilSeen("/bid"));
        if (creativeDue) {
            EXPECT_TRUE(runUntilSeen("/creative.png"));
        }
        run.stepFrames(60);
        // Read before the destruction below, since the slot goes away with its object.
        const std::size_t seats = b.slot->response.seatbid.size();
        run.engine().destroy(*b.object);
        // A frame for the destruction to take effect, so that the next case does not start with
        // this billboard still at work.
        run.stepFrames(1);
        return seats;
    }
    // Game time, which stands still while the time scale is 0.
    double now() { return run.engine().time().time; }
    // The game time of the frame that sent the first request to `path`: after each frame, the
    // server is given real time to see a request that frame sent before the clock moves on, so a
    // slow machine does not make a request look later than it was sent. Negative: never sent.
    double sentAt(const std::string& path) {
        // Steps a frame before the first look, so it must be called before the request is due: one
        // that was already there would be dated a frame too late. The bound of 2,000 frames is
        // about 33 s of game time.
        for (int frame = 0; frame < 2'000; ++frame) {
            run.stepFrames(1);
            for (int wait = 0; wait < 50; ++wait) {
                if (!exchange.seen(path).empty()) return now();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return -1;
    }

    // `run` takes the exchange by reference, so the exchange must be declared first to outlive it.
    Exchange exchange;
    KitRun run{exchange};
};

// --- Route decision, with the real ad service ---------------------------------------------------

class RouteDecisionTest : public ::testing::Test {
protected:
    // The reply is set into the service's configuration as JSON, not as a string, for the 300x250
    // slot of "game-1". That is the size of the billboard created below, so its lookup finds this
    // entry.
    void startWith(const std::string& adUnitReply) {
        service = kit_test::startAdService(fmt::format(
            R"({{"clients":[],"agentLookup":{{}},"games":{{"game-1":{{"verification":{{}},"adUnits":{{"300x250":{}}}}}}}}})",
            adUnitReply));
        // Points the lookups at the real service while bids still go to the exchange. It has to
        // happen before the billboard exists, or its first request could go to the old address.
        run.engine().extension<VorsaSdkScript::AdServiceAddress>().setBaseUrl(service->baseUrl());
        board = display_test::makeBillboard(run.engine(), "Board", 300, 250);
        ASSERT_TRUE(run.stepUntil([&] { return service->count(kAdUnits) == 1; }));
        // 400 frames are 6.7 s, and the bid is due 4 s after the route starts. A test that finds
        // no request after this has waited long enough to mean it.
        run.stepFrames(400);  // past the whole programmatic timeline
    }

    Exchange exchange;  // the bidder
    KitRun run{exchange};
    std::unique_ptr<devserver::DevServer> service;
    Billboard board;
};

TEST_F(RouteDecisionTest, Status200WithAnEntryTakesTheNativeRoute) {
    startWith(R"({"status":200,"payload":["ca-app-unit/1","ca-app-unit/2"]})");
    // The payload has two entries, and the first is the one that is used and logged.
    EXPECT_EQ(board.slot->receivedAdUnitId(), "ca-app-unit/1");
    EXPECT_EQ(run.countStartingWith("ca-app-unit/1"), 1);
    EXPECT_EQ(service->count(kAgent), 0u);
    EXPECT_TRUE(exchange.seen("/bid").empty());
    EXPECT_TRUE(board.hidden());  // until the native ad arrives
}

TEST_F(RouteDecisionTest, OtherStatusWithAnEntryTakesTheProgrammaticRoute) {
    startWith(R"({"status":404,"payload":["ignored-unit"]})");
    EXPECT_EQ(board.slot->receivedAdUnitId(), "");
    // The entry plays no part on this route. It is not even logged, as the native route does with
    // its unit.
    EXPECT_EQ(run.countStartingWith("ignored-unit"), 0);
    EXPECT_EQ(service->count(kAgent), 1u);
    EXPECT_EQ(exchange.seen("/bid").size(), 1u);
}

// The test for the native route is for 200 exactly, so another success status does not count.
TEST_F(RouteDecisionTest, A2xxOtherThan200WithAnEntryTakesTheProgrammaticRoute) {
    startWith(R"({"status":201,"payload":["created-unit"]})");
    EXPECT_EQ(board.slot->receivedAdUnitId(), "");
    EXPECT_EQ(run.countStartingWith("created-unit"), 0);
    EXPECT_EQ(board.slot->nativeAdLoader(), nullptr);
    EXPECT_EQ(service->count(kAgent), 1u);
    EXPECT_EQ(exchange.seen("/bid").size(), 1u);
}

// The payload is needed even on the route that ignores its content: a 404 with an entry goes on to
// bid, and a 404 without one ends here.
TEST_F(RouteDecisionTest, AnEmptyPayloadIsLoggedAndStartsNeitherRoute) {
    startWith(R"({"status":404,"payload":[]})");
    EXPECT_EQ(run.countStartingWith("runtime_error: the ad-unit reply has no payload entry"), 1);
    EXPECT_EQ(service->count(kAgent), 0u);
    EXPECT_TRUE(exchange.seen("/bid").empty());
}

// The same check comes before the native route, so a 200 does not lead to a load with an empty
// unit.
TEST_F(RouteDecisionTest, Status200WithoutEntryStartsNeitherRoute) {
    startWith(R"({"status":200,"payload":[]})");
    EXPECT_EQ(run.countStartingWith("runtime_error: the ad-unit reply has no payload entry"), 1);
    EXPECT_EQ(board.slot->receivedAdUnitId(), "");
    EXPECT_EQ(service->count(kAgent), 0u);
}

TEST_F(VorsaAdRequestTest, AReplyThatIsNotJsonIsLoggedAndStartsNeitherRoute) {
    ExchangeScript s;
    s.adUnitStatus = 404;
    s.adUnitBody = "<html>not json</html>";
    exchange.setScript(s);
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(runUntilSeen(kAdUnits));
    // Five seconds, past the four after which a started route would have posted its bid.
    run.stepFrames(300);
    EXPECT_EQ(run.lines().size(), 1u);
    EXPECT_TRUE(exchange.seen(kAgent).empty());
    EXPECT_TRUE(b.hidden());
}

// The service's own fields may come in other types; the entry that is a number is its text.
TEST_F(VorsaAdRequestTest, AnAdUnitReplyWithFieldsOfAnotherTypeIsRead) {
    struct Case {
        int status;
        const char* body;
        // The native entry is the number 90210, expected as the text "90210". The other case has a
        // string and a number in one payload, and the number beside it must not spoil the reply.
        const char* unit;  // the native route's ad unit; empty: the programmatic route
    };
    for (const Case& c : {Case{404, R"({"success":"no","message":404,"payload":["unit-0",5],"code":"404"})", ""},
                          Case{200, R"({"success":1,"message":null,"payload":[90210],"code":200.0})", "90210"}}) {
        SCOPED_TRACE(c.body);
        // Requests and log lines are cleared for each case, since the checks below count from
        // zero.
        exchange.server().clearRequests();
        run.clearLines();
        ExchangeScript s;
        s.adUnitStatus = c.status;
        s.adUnitBody = c.body;
        exchange.setScript(s);
        const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
        if (*c.unit == '\0') {
            EXPECT_TRUE(runUntilSeen("/bid"));
            EXPECT_EQ(b.slot->receivedAdUnitId(), "");
        } else {
            EXPECT_TRUE(run.stepUntil([&] { return b.slot->receivedAdUnitId() == c.unit; }));
            EXPECT_EQ(run.countStartingWith(c.unit), 1);
            EXPECT_TRUE(exchange.seen(kAgent).empty());
        }
        // The billboard must be gone before the next case; its timeline would otherwise go on and
        // mix its requests with the new ones.
        run.engine().destroy(*b.object);
        run.stepFrames(1);
    }
}

TEST_F(VorsaAdRequestTest, AnUnreachableServiceRunsTheDecisionForBothResults) {
    // Replaces the address before the billboard is created, so that its first lookup already fails
    // to connect.
    run.engine().extension<VorsaSdkScript::AdServiceAddress>().setBaseUrl(kit_test::unreachableBaseUrl());
    display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(run.stepUntil([&] { return run.lines().size() >= 2; }));
    run.stepFrames(300);
    EXPECT_EQ(run.lines().size(), 2u);  // the error report without data, then the empty body
    EXPECT_TRUE(exchange.seen("/bid").empty());
}

TEST_F(VorsaAdRequestTest, NoAdManagerIsLoggedAndNothingIsSent) {
    // Drops the ad manager that the test run had set up. The slot then has no game to ask for, and
    // not even the lookup is sent.
    VorsaSdkScript::VorsaAdManager::resetClassState();
    display_test::makeBillboard(run.engine(), "Board", 300, 250);
    run.stepFrames(10);
    EXPECT_EQ(run.countStartingWith("runtime_error: no ad manager instance"), 1);
    EXPECT_TRUE(exchange.server().requests().empty());
}

TEST_F(VorsaAdRequestTest, TheLookupSendsSizeAndGame) {
    display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(runUntilSeen(kAdUnits));
    // The text is compared whole, so the order of the fields counts as well as their values.
    EXPECT_EQ(exchange.seen(kAdUnits)[0].body, R"({"height":250,"width":300,"game_id":"game-1"})");
}

// --- Timeline -------------------------------------------------------------------------------

TEST_F(VorsaAdRequestTest, TheBidGoesOutFourSecondsAfterTheRouteStartsAndAPauseDelaysIt) {
    display_test::makeBillboard(run.engine(), "Board", 300, 250);
    const double asked = sentAt(kAdUnits);
    ASSERT_GE(asked, 0);
    const double lookup = sentAt(kAgent);
    ASSERT_GE(lookup, 0);
    // The lower bound allows a frame and a half, 0.025 s, for a wait that ends on a frame. The
    // upper one is wider because the reply's way back comes before the one-second pause.
    EXPECT_GE(lookup - asked, 1.0 - 1.5 / 60);
    EXPECT_LT(lookup - asked, 1.5);

    run.stepFrames(60);  // 1 s on
    // With a time scale of 0 frames go on and game time does not. The 300 frames would otherwise
    // be 5 s, more than the wait has left, so a bid here would mean that the wait counts frames.
    run.engine().setTimeScale(0);
    run.stepFrames(300);  // paused: the timeline holds
    // Real time for the server to take in a request that was sent. Without it an empty list could
    // just mean that the check came too soon.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(exchange.seen("/bid").empty());
    run.engine().setTimeScale(1);
    run.stepFrames(100);  // 2.67 s on: 3.67 s of game time since the lookup
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(exchange.seen("/bid").empty());
    const double bid = sentAt("/bid");
    ASSERT_GE(bid, 0);
    // A wait resumes in the frame its time is up: within a frame of it.
    EXPECT_GE(bid - lookup, 3.0 - 1.5 / 60);
    // The five paused seconds are not in this figure, because `now()` reads the same game clock as
    // the timeline.
    EXPECT_LT(bid - lookup, 3.5);
}

// The frame client counts a request from the frame that starts it, so these times are exact to
// the frame: the route starts in the frame that draws the slot id, the lookup goes out 1 s later
// and, held by the service, is still in flight when the bid follows 3 s after it.
TEST_F(VorsaAdRequestTest, TheLookupWaitsOneSecondAndTheBidThreeMore) {
    ExchangeScript s;
    // The held lookup stays in flight, so the bid is what raises the count from 1 to 2. If the
    // lookup were answered, the count could fall back before the bid started.
    s.holdAgent = true;
    exchange.setScript(s);
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250, 0.5f, "");
    const engine::http::FrameClient& client = engine::http::frameClient(run.engine());
    // The empty slot id makes the slot draw one, and the moment it does marks the start of the
    // route.
    ASSERT_TRUE(run.stepUntil([&] { return !b.slot->AdSlotId.empty(); }));
    ASSERT_EQ(client.inFlight(), 0u);
    const double started = now();
    auto stepUntilInFlight = [&](std::size_t count) {
        // The bound of 600 frames is 10 s. If the count is never reached, the loop ends and the
        // time comparison below fails instead of the test hanging.
        for (int frame = 0; frame < 600 && client.inFlight() < count; ++frame) run.engine().step(1 / 60.f);
        return now();
    };
    const double lookup = stepUntilInFlight(1);
    const double bid = stepUntilInFlight(2);
    EXPECT_NEAR(lookup - started, 1.0, 1.5 / 60);
    EXPECT_NEAR(bid - lookup, 3.0, 1.5 / 60);
}

// The bid leaves on time whether or not the lookup has been answered, and with no answer there is
// nothing to put in it.
TEST_F(VorsaAdRequestTest, ALookupSlowerThanThreeSecondsGivesAnEmptyBody) {
    ExchangeScript s;
    s.holdAgent = true;
    exchange.setScript(s);
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(runUntilSeen("/bid"));
    EXPECT_EQ(exchange.seen("/bid")[0].body, "");
    EXPECT_EQ(exchange.seen("/bid")[0].contentType, "application/json");
    exchange.agentHeld->release();
    // The late answer still fills the request that the slot keeps. The check after it makes sure
    // that this does not set off a second bid.
    ASSERT_TRUE(run.stepUntil([&] { return !b.slot->bidRequestText().empty(); }));  // filled late
    run.stepFrames(300);
    EXPECT_EQ(exchange.seen("/bid").size(), 1u);  // and never sent
}

// A geolocation service writes coordinates and codes as numbers: the request is built all the same.
TEST_F(VorsaAdRequestTest, AnAgentReplyWithNumbersFillsTheBidRequest) {
    ExchangeScript s;
    // The coordinates and codes are numbers and the area code is an object. A reader that insisted
    // on strings would reject the reply and lose the address and agent with it.
    s.agentBody = R"({"locationInfo":{"ip":"203.0.113.7","latitude":52.52,"longitude":-13.4,"zipCode":10115,)"
                  R"("metroCode":0,"areaCode":{"n":1}},"agent":"TestAgent/1.0"})";
    exchange.setScript(s);
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(runUntilSeen("/bid"));
    const std::string body = exchange.seen("/bid")[0].body;
    EXPECT_NE(body.find(R"("device":{"ua":"TestAgent/1.0","ip":"203.0.113.7",)"), std::string::npos) << body;
    // What was posted is the text the slot kept, not a second rendering of the request.
    EXPECT_EQ(body, b.slot->bidRequestText());
}

TEST_F(VorsaAdRequestTest, AFailedLookupSendsAnEmptyBody) {
    ExchangeScript s;
    s.agentStatus = 500;
    exchange.setScript(s);
    display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(runUntilSeen("/bid"));
    EXPECT_EQ(exchange.seen("/bid")[0].body, "");
    // A failed agent lookup is silent, whereas a failed ad-unit lookup is logged.
    EXPECT_TRUE(run.lines().empty());
}

// The lookup's reply is read in a frame, so it is held to the service's reply limit: padded to the
// limit it fills the request, one byte over it fills nothing.
TEST_F(VorsaAdRequestTest, ALookupReplyOverTheServiceLimitFillsNothing) {
    const std::string agent = R"({"locationInfo":{"ip":"203.0.113.7"},"agent":"TestAgent/1.0"})";
    for (const std::size_t padding : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(padding);
        ExchangeScript s;
        // The spaces follow the JSON and do not change its meaning, so the two rounds differ in
        // length alone: exactly the limit, then one byte more.
        s.agentBody = agent + std::string(kMaxServiceReplyBytes - agent.size() + padding, ' ');
        exchange.setScript(s);
        const Billboard b = display_test::makeBillboard(run.engine(), fmt::format("Board {}", padding), 300, 250);
        // The first billboard stays alive and its bid stays in the list, so the second round waits
        // for two.
        ASSERT_TRUE(runUntilSeen("/bid", padding + 1));
        EXPECT_EQ(b.slot->request.device.ip, padding == 0 ? "203.0.113.7" : "");
    }
}

// Without the location the reply is not used at all: the agent that it does contain is left out
// too, and the request stays unbuilt.
TEST_F(VorsaAdRequestTest, ALookupWithoutLocationInfoFillsNothingAndSendsAnEmptyBody) {
    ExchangeScript s;
    s.agentBody = R"({"agent":"TestAgent/1.0"})";
    exchange.setScript(s);
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(runUntilSeen("/bid"));
    EXPECT_EQ(exchange.seen(kAgent).size(), 1u);
    EXPECT_EQ(exchange.seen("/bid")[0].body, "");
    EXPECT_EQ(b.slot->bidRequestText(), "");
    EXPECT_TRUE(b.slot->request.imp.empty());
    EXPECT_EQ(b.slot->request.device.ua, "");
}

// The creative (8 x 4 pixels) shows on a slot of at least half its size each way, and only while
// it is within the creative byte limit.
TEST_F(VorsaAdRequestTest, ACreativeOverItsLimitsIsNotShown) {
    struct Case {
        const char* name;
        int width, height;
        std::size_t bytes;
        bool shown;
    };
    // The creative is 8 by 4. A slot of 4 by 2 is exactly half of that and passes; a width of 3
    // allows 6, which is less than 8, and a height of 1 allows 2, which is less than 4. Zero bytes
    // leaves the creative at its usual length.
    const std::vector<Case> cases = {
        {"twice the slot", 4, 2, 0, true},
        {"too wide", 3, 2, 0, false},
        {"too tall", 4, 1, 0, false},
        {"at the byte limit", 4, 2, VorsaSdkScript::Display::kMaxCreativeBytes, true},
        {"a byte over", 4, 2, VorsaSdkScript::Display::kMaxCreativeBytes + 1, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ExchangeScript s;
        s.creativeBytes = c.bytes;
        exchange.setScript(s);
        const Billboard b = display_test::makeBillboard(run.engine(), c.name, c.width, c.height);
        // The creative is asked for in every case, also those that will not show it, because its
        // size is known after the download. The earlier billboards stay, hence i + 1.
        ASSERT_TRUE(runUntilSeen("/creative.png", i + 1));
        // A creative of 2 MiB may still be on its way after the settling frames on a slow build.
        if (c.shown) run.stepUntil([&] { return b.shown(); });
        EXPECT_EQ(b.slot->showsProgrammaticCreative(), c.shown);
        EXPECT_EQ(b.shown(), c.shown);
    }
}

TEST_F(VorsaAdRequestTest, TwoBillboardsRunIndependentFlows) {
    const Billboard a = display_test::makeBillboard(run.engine(), "A", 300, 250, 0.5f, "");
    const Billboard b = display_test::makeBillboard(run.engine(), "B", 728, 90, 0.5f, "");
    ASSERT_TRUE(runUntilSeen("/creative.png", 2));
    ASSERT_TRUE(run.stepUntil([&] { return showsCreative(a) && showsCreative(b); }));
    EXPECT_EQ(exchange.seen(kAdUnits).size(), 2u);
    EXPECT_EQ(exchange.seen(kAgent).size(), 2u);
    const auto bids = exchange.seen("/bid");
    ASSERT_EQ(bids.size(), 2u);
    std::set<std::string> bodies{bids[0].body, bids[1].body};
    // A set drops equal entries, so two left means that the bodies differ.
    EXPECT_EQ(bodies.size(), 2u);
    for (const Billboard* board : {&a, &b}) {
        // Must hold before `std::stoi`, which throws on an empty string.
        ASSERT_FALSE(board->slot->AdSlotId.empty());
        const int drawn = std::stoi(board->slot->AdSlotId);
        EXPECT_GE(drawn, 0);
        EXPECT_LT(drawn, 100000);
        // Turning the number back into text catches what `std::stoi` lets pass: "007" reads as 7
        // but comes back as "7".
        EXPECT_EQ(std::to_string(drawn), board->slot->AdSlotId);
        EXPECT_EQ(board->slot->request.imp.size(), 1u);
    }
    EXPECT_NE(&a.surface->material(), &b.surface->material());
}

TEST_F(VorsaAdRequestTest, TheTimelineStopsWithItsObject) {
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(run.stepUntil([&] { return !exchange.seen(kAdUnits).empty(); }));
    // Twenty frames are a third of a second, well inside the first pause of one second, so the
    // billboard is destroyed while the timeline waits.
    run.stepFrames(20);  // the reply is in: the first pause runs
    run.engine().destroy(*b.object);
    run.stepFrames(400);
    EXPECT_TRUE(exchange.seen(kAgent).empty());
    EXPECT_TRUE(exchange.seen("/bid").empty());
    EXPECT_TRUE(run.lines().empty());
}

// --- Bid request ----------------------------------------------------------------------------

TEST(BidFloorTest, RoundedToTwoPlacesHalvesToEven) {
    // 0.125 and 0.375 are exact in binary, so these are true halves: 12.5 goes to the even 12 and
    // 37.5 to the even 38. Rounding halves upwards would give 0.13 for the first.
    EXPECT_EQ(roundedBidFloor(0.125f), 0.12);
    EXPECT_EQ(roundedBidFloor(0.375f), 0.38);
    EXPECT_EQ(roundedBidFloor(0), 0);
    EXPECT_EQ(roundedBidFloor(1.5f), 1.5);
    EXPECT_EQ(roundedBidFloor(0.1f), 0.1);  // widened 0.100000001 rounds back to 0.1
}

TEST(BidFloorTest, AWholeFloorIsWrittenAsAnInteger) {
    struct Case {
        double dollars;
        const char* text;
    };
    // Negative zero must lose its sign. 1e30 is whole but beyond an integer's range, so it keeps
    // the form of a floating-point number.
    for (const Case& c : {Case{0, "0"}, Case{-0.0, "0"}, Case{2, "2"}, Case{2.5, "2.5"}, Case{0.12, "0.12"},
                          Case{1e6, "1000000"}, Case{1e30, "1e+30"}}) {
        SCOPED_TRACE(c.text);
        VorsaSdkScript::Display::Imp imp;
        imp.bidfloor = c.dollars;
        EXPECT_EQ(engine::json::toText(imp),
                  fmt::format(R"({{"id":"","banner":{{"w":0,"h":0}},"bidfloor":{},"bidfloorcur":""}})", c.text));
    }
    // Other numbers keep their text.
    VorsaSdkScript::Display::Bid bid;
    // The integer form belongs to the floor of the request. A whole price in a bid is still
    // written as 2.0.
    bid.price = 2;
    EXPECT_NE(engine::json::toText(bid).find(R"("price":2.0,)"), std::string::npos);
}

TEST_F(VorsaAdRequestTest, TheBidFloorGoesOutInItsShortestForm) {
    struct Case {
        float floor;
        const char* slot;
        const char* text;
    };
    // The last two show rounding and shortening together: 0.994 becomes 0.99, while 0.996 becomes
    // 1.00 and is written as 1.
    const std::vector<Case> cases{{0.0f, "floor-a", "0"},
                                  {2.0f, "floor-b", "2"},
                                  {2.5f, "floor-c", "2.5"},
                                  {0.994f, "floor-d", "0.99"},
                                  {0.996f, "floor-e", "1"}};
    // The billboards run side by side and their bids may arrive in any order. The slot id ties
    // each bid to its case.
    for (const Case& c : cases) display_test::makeBillboard(run.engine(), c.slot, 300, 250, c.floor, c.slot);
    ASSERT_TRUE(runUntilSeen("/bid", cases.size()));
    std::set<std::string> bodies;
    for (const auto& request : exchange.seen("/bid")) bodies.insert(request.body);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const std::string imp = fmt::format(
            R"("imp":[{{"id":"{}","banner":{{"w":300,"h":250}},"bidfloor":{},"bidfloorcur":"USD"}}])", c.slot, c.text);
        // Exactly one body must match, so a floor that slipped into another slot's request fails
        // as surely as a missing one.
        EXPECT_EQ(std::count_if(bodies.begin(), bodies.end(),
                                [&](const std::string& body) { return body.find(imp) != std::string::npos; }),
                  1)
            << imp;
    }
}

TEST_F(VorsaAdRequestTest, TheBidRequestOfA300x250SlotIsExact) {
    display_test::makeBillboard(run.engine(), "Board", 300, 250, 0.125f, "slot-9");
    ASSERT_TRUE(runUntilSeen("/bid"));
    // The whole body is compared, field order included. The device id is derived from the bundle
    // name, and the system's description goes through a JSON dump so that it is quoted and escaped
    // just as in the request.
    const std::string expected = fmt::format(
        R"({{"id":"{}","imp":[{{"id":"slot-9","banner":{{"w":300,"h":250}},"bidfloor":0.12,"bidfloorcur":"USD"}}],)"
        R"("app":{{"bundle":"com.example.racer"}},"device":{{"ua":"TestAgent/1.0","ip":"203.0.113.7","os":{}}}}})",
        engine::deviceUniqueIdentifier("com.example.racer"),
        nlohmann::ordered_json(engine::operatingSystemDescription()).dump());
    EXPECT_EQ(exchange.seen("/bid")[0].body, expected);
    EXPECT_EQ(exchange.seen("/bid")[0].contentType, "application/json");
}

// --- Bid handling ---------------------------------------------------------------------------

TEST_F(VorsaAdRequestTest, TheWholePathShowsTheCreativeAfterNoticeAndPixel) {
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    run.stepFrames(2);
    EXPECT_TRUE(b.hidden());
    ASSERT_TRUE(run.stepUntil([&] { return showsCreative(b); }));
    // The list is in order of arrival, so it also shows that each step waited for the one before.
    // The notice goes out with its macro as it came; in the pixel the braced part gives way to 0.1
    // and the dollar sign before it stays.
    EXPECT_EQ(exchange.bidderTargets(),
              (std::vector<std::string>{"/bid", "/win?price=${AUCTION_PRICE}", "/pixel?price=$0.1", "/creative.png"}));
    EXPECT_TRUE(run.lines().empty());
}

TEST_F(VorsaAdRequestTest, TheFirstSeatsFirstBidIsUsedWhateverTheOthersOffer) {
    const std::string first = exchange.bidReply(
        fmt::format(R"(<img src="{}"><img src="{}">)", exchange.url("/creative.png"), exchange.url("/pixel?seat=1")),
        exchange.url("/win?seat=1"));
    auto reply = nlohmann::ordered_json::parse(first);
    // A copy of the complete seat, so that the second differs from the first just in the fields
    // set below. Every address carries its seat's number, and the requests tell which bid was
    // used.
    auto richer = reply["seatbid"][0];
    richer["seat"] = "s2";
    // Far above the first bid. A choice by price would take this one.
    richer["bid"][0]["price"] = 99.0;
    richer["bid"][0]["nurl"] = exchange.url("/win?seat=2");
    richer["bid"][0]["adm"] =
        fmt::format(R"(<img src="{}"><img src="{}">)", exchange.url("/other.png"), exchange.url("/pixel?seat=2"));
    reply["seatbid"].push_back(richer);
    ExchangeScript s;
    s.bidBody = reply.dump();
    exchange.setScript(s);
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(run.stepUntil([&] { return showsCreative(b); }));
    EXPECT_EQ(exchange.bidderTargets(),
              (std::vector<std::string>{"/bid", "/win?seat=1", "/pixel?seat=1", "/creative.png"}));
}

// Bidders write ids as numbers and sizes as floats; the kit reads only the markup and the notice.
TEST_F(VorsaAdRequestTest, ABidWithFieldsOfAnotherTypeIsHandled) {
    auto reply = nlohmann::ordered_json::parse(
        exchange.bidReply(exchange.standardMarkup(), exchange.url("/win?price=${AUCTION_PRICE}")));
    reply["id"] = 4242;
    reply["cur"] = nullptr;
    reply["seatbid"][0]["seat"] = 17;
    auto& bid = reply["seatbid"][0]["bid"][0];
    bid["id"] = 1;
    bid["impid"] = 9.5;
    bid["w"] = 320.0;
    bid["h"] = 50.5;
    bid["price"] = "1.25";
    bid["cat"] = "IAB2";
    bid["adomain"] = nlohmann::ordered_json::array({"example.com", 3});
    bid["crid"] = {{"id", 1}};
    ExchangeScript s;
    s.bidBody = reply.dump();
    exchange.setScript(s);
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(run.stepUntil([&] { return showsCreative(b); }));
    // The pixel still carries 0.1 although the bid names 1.25 as text, so the figure does not come
    // from the bid's price.
    EXPECT_EQ(exchange.bidderTargets(),
              (std::vector<std::string>{"/bid", "/win?price=${AUCTION_PRICE}", "/pixel?price=$0.1", "/creative.png"}));
    const auto& response = b.slot->response;
    EXPECT_EQ(response.id, "4242");
    EXPECT_EQ(response.seatbid.at(0).seat, "17");
    const auto& read = response.seatbid.at(0).bid.at(0);
    EXPECT_EQ(read.id, "1");
    EXPECT_EQ(read.impid, "9.5");
    // 320.0 is whole and becomes an integer. 50.5 is not, and it falls back to 0, as does the
    // price that came as text; neither makes the reply unreadable.
    EXPECT_EQ(read.w, 320);
    EXPECT_EQ(read.h, 0);
    EXPECT_EQ(read.price, 0);
    // A string where a list belongs gives an empty list. Within a proper list a number is taken as
    // its text, so 3 becomes "3" below.
    EXPECT_TRUE(read.cat.empty());
    EXPECT_EQ(read.adomain, (std::vector<std::string>{"example.com", "3"}));
    EXPECT_EQ(read.crid, "");
    EXPECT_TRUE(run.lines().empty());
}

struct MarkupCase {
    const char* name;
    std::string markup;  // "@" stands for the exchange's base address
    // The requests expected after the bid, in order. An empty list means that not even the win
    // notice goes out.
    std::vector<std::string> afterBid;
};

class MarkupCaseTest : public VorsaAdRequestTest, public ::testing::WithParamInterface<MarkupCase> {};

TEST_P(MarkupCaseTest, OnlyTwoImagesOfTheWebReachNoticePixelAndCreative) {
    std::string markup = GetParam().markup;
    // Each search starts from the beginning again, which ends because the base address put in
    // contains no "@" itself.
    for (std::size_t at = markup.find('@'); at != std::string::npos; at = markup.find('@')) {
        markup.replace(at, 1, exchange.server().baseUrl());
    }
    ExchangeScript s;
    s.bidBody = exchange.bidReply(markup, exchange.url("/win"));
    exchange.setScript(s);
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(runUntilSeen("/bid"));
    run.stepFrames(120);
    std::vector<std::string> expected{"/bid"};
    expected.insert(expected.end(), GetParam().afterBid.begin(), GetParam().afterBid.end());
    EXPECT_EQ(exchange.bidderTargets(), expected);
    // Four requests are the bid, the notice, the pixel and the creative. With fewer, the chain
    // broke before the download and there can be nothing to show.
    EXPECT_EQ(b.slot->showsProgrammaticCreative(), expected.size() == 4);
    EXPECT_TRUE(run.lines().empty());
}

// The first image is the creative and the second the pixel. With fewer than two, nothing is sent.
// A pixel that is not a web address ends the chain after the notice; a creative that is not one
// ends it after the pixel, so the order of the steps decides how many requests are left.
INSTANTIATE_TEST_SUITE_P(
    Markups, MarkupCaseTest,
    ::testing::Values(
        MarkupCase{"MacroEverywhere",
                   R"(<img src="@/creative.png"><img src="@/pixel?a={AUCTION_PRICE}&b={AUCTION_PRICE}">)",
                   {"/win", "/pixel?a=0.1&b=0.1", "/creative.png"}},
        MarkupCase{"OneImage", R"(<img src="@/creative.png">)", {}}, MarkupCase{"NoImage", R"(<p>text only</p>)", {}},
        MarkupCase{"EscapedTwice",
                   R"(<img src=\"@/creative.png\"><img src=\"@/pixel\">)",
                   {"/win", "/pixel", "/creative.png"}},
        MarkupCase{"FileCreative", R"(<img src="file:///etc/passwd"><img src="@/pixel">)", {"/win", "/pixel"}},
        MarkupCase{"DataPixel", R"(<img src="@/creative.png"><img src="data:image/gif;base64,R0lG">)", {"/win"}},
        MarkupCase{"RelativeCreative", R"(<img src="/creative.png"><img src="@/pixel">)", {"/win", "/pixel"}},
        MarkupCase{"JavascriptPixel", R"(<img src="@/creative.png"><img src="javascript:void0">)", {"/win"}}),
    [](const auto& markupCase) { return std::string(markupCase.param.name); });

TEST_F(VorsaAdRequestTest, ANonWebWinNoticeStopsTheRoute) {
    ExchangeScript s;
    s.bidBody = exchange.bidReply(exchange.standardMarkup(), "file:///tmp/win");
    exchange.setScript(s);
    display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(runUntilSeen("/bid"));
    run.stepFrames(120);
    // The notice is the first step after the bid, so a refused address there holds back the pixel
    // and the creative too, though both are proper web addresses.
    EXPECT_EQ(exchange.bidderTargets(), (std::vector<std::string>{"/bid"}));
}

TEST_F(VorsaAdRequestTest, AFailedWinNoticeMeansNoPixelAndNoCreative) {
    ExchangeScript s;
    s.winStatus = 404;
    exchange.setScript(s);
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(runUntilSeen("/win"));
    run.stepFrames(120);
    // The notice was sent and answered with 404. The reply is waited for and checked; sending it
    // is not enough.
    EXPECT_EQ(exchange.bidderTargets(), (std::vector<std::string>{"/bid", "/win?price=${AUCTION_PRICE}"}));
    EXPECT_TRUE(b.hidden());
    EXPECT_TRUE(run.lines().empty());
}

TEST_F(VorsaAdRequestTest, AFailedPixelMeansNoCreative) {
    ExchangeScript s;
    s.pixelStatus = 500;
    exchange.setScript(s);
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(runUntilSeen("/pixel"));
    run.stepFrames(120);
    // The notice succeeded this time, so it is the pixel's own status that keeps the creative from
    // being asked for.
    EXPECT_TRUE(exchange.seen("/creative.png").empty());
    EXPECT_TRUE(b.hidden());
}

TEST_F(VorsaAdRequestTest, AFailedCreativeDownloadLeavesTheBillboardHidden) {
    ExchangeScript s;
    s.creativeStatus = 404;
    exchange.setScript(s);
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(runUntilSeen("/creative.png"));
    run.stepFrames(120);
    EXPECT_TRUE(b.hidden());
    EXPECT_FALSE(b.slot->showsProgrammaticCreative());
    // The material is left as it was, so nothing half-applied would appear if the surface were
    // switched on by other means.
    EXPECT_FALSE(b.surface->material().mainTexture());
    EXPECT_TRUE(run.lines().empty());
}

TEST_F(VorsaAdRequestTest, ABidErrorOrUnreadableReplyIsSwallowed) {
    // The cases go from a failed status through broken JSON to replies without a seat or a bid.
    // The last holds a complete bid inside an array, so only the outermost shape is wrong.
    for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
             {500, R"({"seatbid":[]})"},
             {200, "not json"},
             {200, R"({"seatbid":[]})"},
             {200, R"({"seatbid":[{"bid":[]}]})"},
             {200, R"({"seatbid":"wrong type"})"},
             {204, ""},
             {200, "[" + exchange.bidReply(exchange.standardMarkup(), exchange.url("/win")) + "]"}}) {
        SCOPED_TRACE(body);
        exchange.server().clearRequests();
        ExchangeScript s;
        s.bidStatus = status;
        // A blank stands in for an empty body, so the script always has a body to send that is not
        // the standard reply.
        s.bidBody = body.empty() ? " " : body;
        exchange.setScript(s);
        const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
        ASSERT_TRUE(runUntilSeen("/bid"));
        run.stepFrames(60);
        EXPECT_EQ(exchange.bidderTargets(), (std::vector<std::string>{"/bid"}));
        EXPECT_TRUE(b.hidden());
        run.engine().destroy(*b.object);
        run.stepFrames(1);
    }
    EXPECT_TRUE(run.lines().empty());
}

TEST_F(VorsaAdRequestTest, AnErrorStatusReplyIsNotUsedThoughItHoldsABid) {
    struct Case {
        int status;
        bool used;
    };
    // 299 is accepted here, unlike at the ad-unit lookup, where nothing but 200 leads to the
    // native route.
    for (const Case& c : {Case{200, true}, Case{299, true}, Case{400, false}, Case{404, false}, Case{500, false}}) {
        SCOPED_TRACE(c.status);
        exchange.server().clearRequests();
        ExchangeScript s;
        s.bidStatus = c.status;  // with the standard reply: one seat, one bid, both images
        exchange.setScript(s);
        const std::size_t seats = oneBoardsExchange(c.used);
        EXPECT_EQ(exchange.bidderTargets().size(), c.used ? 4u : 1u);
        // For an error status the reply is not merely left unused; the slot keeps none of its
        // seats.
        EXPECT_EQ(seats, c.used ? 1u : 0u);
    }
}

// A reply of `bytes` whose bid names the standard images, its markup padded to `markupBytes`.
std::string paddedReply(const Exchange& exchange, std::size_t markupBytes, std::size_t bytes) {
    std::string markup = exchange.standardMarkup();
    // `std::max` keeps the resize from cutting the markup short: a size of 0 leaves it as long as
    // it is. The spaces go inside the markup field and count towards its limit.
    markup.resize(std::max(markupBytes, markup.size()), ' ');
    std::string reply = exchange.bidReply(markup, exchange.url("/win"));
    reply.resize(std::max(bytes, reply.size()), ' ');  // white space after the JSON
    return reply;
}

TEST_F(VorsaAdRequestTest, RepliesAndMarkupAtTheirLimitsAreReadAndAByteOverIsNot) {
    struct Case {
        const char* name;
        std::size_t markupBytes;
        std::size_t replyBytes;
        bool read;
    };
    // Each pair differs by one byte. In the last two the reply is left at its natural length, and
    // as the markup at its limit is read, the reply around it must fit within its own limit.
    for (const Case& c : {Case{"reply at its limit", 0, kMaxBidReplyBytes, true},
                          Case{"reply a byte over", 0, kMaxBidReplyBytes + 1, false},
                          Case{"markup at its limit", kMaxMarkupBytes, 0, true},
                          Case{"markup a byte over", kMaxMarkupBytes + 1, 0, false}}) {
        SCOPED_TRACE(c.name);
        exchange.server().clearRequests();
        ExchangeScript s;
        s.bidBody = paddedReply(exchange, c.markupBytes, c.replyBytes);
        exchange.setScript(s);
        oneBoardsExchange(c.read);
        EXPECT_EQ(exchange.bidderTargets().size(), c.read ? 4u : 1u);
    }
    EXPECT_TRUE(run.lines().empty());
}

// --- No frame waits on the bidder -----------------------------------------------------------

TEST_F(VorsaAdRequestTest, TheReplyIsReadOffTheMainThreadWhileFramesGoOn) {
    engine::http::test::ReadGate gate;  // holds the HTTP worker at the start of each read
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(runUntilSeen("/bid"));
    ASSERT_TRUE(run.stepUntil([&] { return gate.isHolding(); }));
    // The gate notes which thread came to read, and it must not be the one that steps the frames.
    EXPECT_NE(gate.readingThread(), std::this_thread::get_id());
    const double held = now();
    run.stepFrames(120);
    // 120 frames have to add up to two seconds of game time while the read is held. A main thread
    // that waited for the worker would never get here.
    EXPECT_NEAR(now() - held, 2.0, 1e-3);  // the race went on
    EXPECT_EQ(exchange.bidderTargets(), (std::vector<std::string>{"/bid"}));
    // The slot's response is still empty after those two seconds: it is filled once the read is
    // done, not while it is going on.
    EXPECT_TRUE(b.slot->response.seatbid.empty());
    gate.release();
    ASSERT_TRUE(run.stepUntil([&] { return showsCreative(b); }));
    EXPECT_EQ(b.slot->response.seatbid.size(), 1u);
}

TEST_F(VorsaAdRequestTest, AHangingBidderNeverStallsAFrame) {
    ExchangeScript s;
    s.holdBid = true;
    exchange.setScript(s);
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(run.stepUntil([&] { return exchange.bidHeld->seen() == 1; }));
    auto slowest = std::chrono::steady_clock::duration::zero();
    for (int frame = 0; frame < 600; ++frame) {
        const auto before = std::chrono::steady_clock::now();
        // Steps the engine directly, so that the measured time is that of the frame and not of the
        // helper's own work.
        run.engine().step(1 / 60.f);
        slowest = std::max(slowest, std::chrono::steady_clock::now() - before);
    }
    // A frame that waited for the held bid would not end at all. The 200 ms are there to leave
    // room for a slow machine.
    EXPECT_LT(slowest, std::chrono::milliseconds(200));
    EXPECT_TRUE(b.hidden());
    exchange.bidHeld->release();  // the race went on; the late reply still ends the route
    ASSERT_TRUE(run.stepUntil([&] { return showsCreative(b); }));
}

TEST_F(VorsaAdRequestTest, ABillboardDestroyedMidExchangeLeavesNothingDangling) {
    ExchangeScript s;
    s.holdBid = true;
    exchange.setScript(s);
    const Billboard gone = display_test::makeBillboard(run.engine(), "Gone", 300, 250);
    const Billboard kept = display_test::makeBillboard(run.engine(), "Kept", 300, 250);
    // Both bids have to be held before one billboard goes, so that its reply is certain to arrive
    // after its destruction.
    ASSERT_TRUE(run.stepUntil([&] { return exchange.bidHeld->seen() == 2; }));
    run.engine().destroy(*gone.object);
    run.stepFrames(2);
    exchange.bidHeld->release();
    ASSERT_TRUE(run.stepUntil([&] { return showsCreative(kept); }));
    run.stepFrames(60);
    // One notice and one creative for two bids: the reply to the destroyed billboard sets off
    // nothing, and the other's exchange is not disturbed.
    EXPECT_EQ(exchange.seen("/win").size(), 1u);
    EXPECT_EQ(exchange.seen("/creative.png").size(), 1u);
}

TEST_F(VorsaAdRequestTest, ABillboardDestroyedDuringTheCreativeDownload) {
    const Billboard b = display_test::makeBillboard(run.engine(), "Board", 300, 250);
    ASSERT_TRUE(run.stepUntil([&] { return !exchange.seen("/pixel").empty(); }));
    // Looks after every single frame, to stop as soon as the request for the creative is seen.
    // Settling frames as in the other tests would let the download finish.
    for (int frame = 0; frame < 20'000 && exchange.seen("/creative.png").empty(); ++frame) run.engine().step(1 / 60.f);
    ASSERT_FALSE(b.slot->showsProgrammaticCreative());  // the image is still on its way
    run.engine().destroy(*b.object);
    // Half a second for the download's result to come in with its billboard already gone; it must
    // pass without a line in the log.
    run.stepFrames(30);
    EXPECT_TRUE(run.lines().empty());
}

}  // namespace
