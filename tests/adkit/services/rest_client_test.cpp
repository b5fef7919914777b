#include "adkit/services/rest_client.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/http/engine_client.hpp"
#include "kit_test_support.hpp"
#include "tools/devserver/dev_server.hpp"

namespace {

using kit_test::kNonAscii;
using kit_test::Verb;

class RestClientTest : public testing::Test {
protected:
    RestClientTest() {
        server_ = kit_test::startServer([held = held_](devserver::Routes& routes) {
            const auto reply = [](int status, std::string body) {
                return [status, body](const devserver::Request&, devserver::Response& res) {
                    res.status = status;
                    res.set_content(body, "text/plain");
                };
            };
            routes.any("/reply", reply(200, "the reply"));
            routes.any("/utf8", reply(200, kNonAscii));
            routes.any("/empty", reply(200, ""));
            routes.any("/missing", reply(404, "no such thing"));
            routes.any("/broken", reply(500, "server broke"));
            routes.any("/at-limit", reply(200, std::string(kMaxServiceReplyBytes, 'a')));
            routes.any("/over-limit", reply(200, std::string(kMaxServiceReplyBytes + 1, 'a')));
            routes.any("/held", [held](const devserver::Request&, devserver::Response& res) {
                held->hold();
                res.set_content("too late", "text/plain");
            });
        });
    }
    ~RestClientTest() override { held_->release(); }

    std::string url(const std::string& path) const { return server_->baseUrl() + path; }

    // Builds a routine without starting it. The callback captures the fixture, so the routine must
    // not outlive it. The body is used for POST only.
    engine::Routine routine(Verb verb, const std::string& address, const std::string& body = "{}") {
        const auto collect = [this](const Response& r) { calls_.push_back(r); };
        return verb == Verb::Post ? RestClient::HttpPost(address, body, collect)
                                  : RestClient::HttpGet(address, collect);
    }

    // Starts the routine and runs frames until it has ended.
    void runToEnd(engine::Routine r) {
        run_.start(std::move(r));
        // Waits until the engine has no routines at all, not just this one. A failed ASSERT here
        // leaves only this helper, and the calling test continues.
        ASSERT_TRUE(run_.stepUntil([&] { return run_.engine().routineCount() == 0; }));
    }

    std::shared_ptr<kit_test::HeldReplies> held_ = std::make_shared<kit_test::HeldReplies>();
    std::unique_ptr<devserver::DevServer> server_;
    kit_test::EngineRun run_;
    std::vector<Response> calls_;
};

// An unset error means success; for a failed status the expected error is the whole HTTP status
// line.
struct ReplyCase {
    const char* label;
    Verb verb;
    std::string path;
    int64_t status;
    std::optional<std::string> error;
    std::string data;
};

// An HTTP error status still counts as a completed exchange: the callback runs once and gets the
// body alongside the error. An empty 200 reply gives empty data, not absent data.
TEST_F(RestClientTest, AnHttpReplyOfAnyStatusCallsBackOnceWithStatusErrorAndBody) {
    const std::vector<ReplyCase> cases = {
        {"POST 200", Verb::Post, "/reply", 200, std::nullopt, "the reply"},
        {"POST 200 empty", Verb::Post, "/empty", 200, std::nullopt, ""},
        {"POST 200 non-ASCII", Verb::Post, "/utf8", 200, std::nullopt, kNonAscii},
        {"POST 404", Verb::Post, "/missing", 404, "HTTP/1.1 404 Not Found", "no such thing"},
        {"POST 500", Verb::Post, "/broken", 500, "HTTP/1.1 500 Internal Server Error", "server broke"},
        {"GET 200", Verb::Get, "/reply", 200, std::nullopt, "the reply"},
        {"GET 500", Verb::Get, "/broken", 500, "HTTP/1.1 500 Internal Server Error", "server broke"},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.label);
        calls_.clear();
        runToEnd(routine(c.verb, url(c.path)));
        // The extra frames give a stray second callback the chance to show up before the count is
        // checked.
        run_.stepFrames(3);
        ASSERT_EQ(calls_.size(), 1U);
        EXPECT_EQ(calls_[0].StatusCode, c.status);
        EXPECT_EQ(calls_[0].Error, c.error);
        EXPECT_EQ(calls_[0].Data, c.data);
    }
}

// When no reply arrives, callers must expect two callbacks for one request. Code that counts or
// acts per callback has to allow for this.
TEST_F(RestClientTest, ATransportFailureCallsBackTwiceFirstWithoutDataThenWithEmptyData) {
    const std::string dead = kit_test::unreachableBaseUrl() + "/reply";
    for (Verb verb : {Verb::Post, Verb::Get}) {
        SCOPED_TRACE(verb == Verb::Post ? "POST" : "GET");
        calls_.clear();
        runToEnd(routine(verb, dead));
        run_.stepFrames(3);
        ASSERT_EQ(calls_.size(), 2U);
        // The two calls differ only in Data: unset in the first, an empty string in the second.
        // Status and error are the same in both.
        EXPECT_FALSE(calls_[0].Data.has_value());
        EXPECT_EQ(calls_[1].Data, "");
        EXPECT_EQ(calls_[0].StatusCode, calls_[1].StatusCode);
        ASSERT_TRUE(calls_[0].Error.has_value());
        EXPECT_FALSE(calls_[0].Error->empty());
        EXPECT_EQ(calls_[0].Error, calls_[1].Error);
    }
}

// A service reply is read in a frame: one longer than the limit is not taken at all.
TEST_F(RestClientTest, AReplyOverTheServiceLimitIsATransportFailure) {
    for (Verb verb : {Verb::Post, Verb::Get}) {
        SCOPED_TRACE(verb == Verb::Post ? "POST" : "GET");
        calls_.clear();
        runToEnd(routine(verb, url("/at-limit")));
        ASSERT_EQ(calls_.size(), 1U);
        EXPECT_EQ(calls_[0].Data->size(), kMaxServiceReplyBytes);

        calls_.clear();
        runToEnd(routine(verb, url("/over-limit")));
        ASSERT_EQ(calls_.size(), 2U);
        EXPECT_FALSE(calls_[0].Data.has_value());
        EXPECT_EQ(calls_[1].Data, "");
        EXPECT_EQ(calls_[1].Error, fmt::format("reply body over the limit of {} bytes", kMaxServiceReplyBytes));
    }
}

// Compares the body the server received byte for byte, so any re-encoding or escaping of the
// non-ASCII title would fail.
TEST_F(RestClientTest, PostSendsTheBodyAsUtf8WithTheJsonContentType) {
    const std::string body = "{\"title\":\"" + kNonAscii + "\"}";
    runToEnd(routine(Verb::Post, url("/reply"), body));
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].contentType, "application/json");
    EXPECT_EQ(requests[0].body, body);
}

TEST_F(RestClientTest, GetSendsAPlainRequest) {
    runToEnd(routine(Verb::Get, url("/reply")));
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "GET");
    // A GET carries neither a content type nor a body.
    EXPECT_EQ(requests[0].contentType, "");
    EXPECT_EQ(requests[0].body, "");
}

// Creating the routine has no side effect; frames alone don't run it, because it was never handed
// to an engine.
TEST_F(RestClientTest, ARoutineDoesNothingUntilStarted) {
    engine::Routine unstarted = routine(Verb::Post, url("/reply"));
    run_.stepFrames(5);
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_TRUE(calls_.empty());
}

// Each step clears the log first, so the exact comparisons see only the lines of the request just
// run.
TEST_F(RestClientTest, GetLogsOneDataLinePerCompletedRequestPostLogsNone) {
    runToEnd(routine(Verb::Get, url("/utf8")));
    EXPECT_EQ(run_.messages(), std::vector<std::string>{"Data: " + kNonAscii});

    run_.clearLines();
    runToEnd(routine(Verb::Get, kit_test::unreachableBaseUrl() + "/reply"));
    // The failed request calls back twice but logs a single line, with nothing after the prefix.
    EXPECT_EQ(run_.messages(), std::vector<std::string>{"Data: "});

    run_.clearLines();
    runToEnd(routine(Verb::Post, url("/reply")));
    runToEnd(routine(Verb::Post, kit_test::unreachableBaseUrl() + "/reply"));
    EXPECT_EQ(run_.countStartingWith("Data: "), 0);
}

// Both ways of losing the owner must end the routine and drop its request, even though the server
// has already accepted it.
TEST_F(RestClientTest, ARoutineWhoseOwnerGoesWhileTheRequestIsInFlightNeverCallsBack) {
    struct OwnerCase {
        const char* label;
        Verb verb;
        bool destroy;  // else switched off
    };
    const std::vector<OwnerCase> cases = {
        {"POST, owner destroyed", Verb::Post, true},
        {"GET, owner destroyed", Verb::Get, true},
        {"POST, owner switched off", Verb::Post, false},
        {"GET, owner switched off", Verb::Get, false},
    };
    // The client belongs to the engine, so it is fetched once and its in-flight count must return
    // to zero after each case.
    auto& client = engine::http::frameClient(run_.engine());
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.label);
        calls_.clear();
        auto& owner = run_.engine().createObject("Owner").addComponent<kit_test::EngineRun::Host>();
        // The counter keeps growing across cases because held_ is shared, so each case waits for a
        // rise above its own starting value.
        const int seenBefore = held_->seen();
        run_.engine().startRoutine(owner, routine(c.verb, url("/held")));
        // Makes sure the request has reached the server before the owner goes; otherwise the test
        // could pass without anything being in flight.
        ASSERT_TRUE(run_.stepUntil([&] { return held_->seen() > seenBefore; }));
        ASSERT_EQ(client.inFlight(), 1U);

        if (c.destroy) {
            run_.engine().destroy(owner.gameObject());
        } else {
            owner.gameObject().setActive(false);
        }
        // One frame is enough for the engine to drop the routine and cancel the request.
        run_.stepFrames(1);
        EXPECT_EQ(run_.engine().routineCount(), 0);
        EXPECT_EQ(client.inFlight(), 0U);
        // Further frames would reveal a callback that was merely delayed.
        run_.stepFrames(20);
        EXPECT_TRUE(calls_.empty());
        // A switched-off owner still exists, so it is removed here to keep it out of the next
        // case.
        if (!c.destroy) run_.engine().destroy(owner.gameObject());
    }
}

// The unreachable address would normally give two callbacks. Throwing in the first one ends the
// routine, so the count stays at 1.
TEST_F(RestClientTest, AFailureInsideTheCallbackEndsTheRoutineAndIsLogged) {
    int calls = 0;
    run_.start(RestClient::HttpPost(kit_test::unreachableBaseUrl() + "/reply", "{}", [&](const Response&) {
        ++calls;
        throw std::runtime_error("callback failed");
    }));
    ASSERT_TRUE(run_.stepUntil([&] { return run_.engine().routineCount() == 0; }));
    run_.stepFrames(3);
    EXPECT_EQ(calls, 1);
    // The exception does not escape from the frame step; it becomes exactly one log line carrying
    // the exception's own text.
    ASSERT_EQ(run_.lines().size(), 1U);
    EXPECT_EQ(run_.lines()[0].type, engine::LogType::Exception);
    EXPECT_EQ(run_.lines()[0].message, "callback failed");
}

// The two requests overlap and use different routes, so a reply or log line delivered to the wrong
// engine would show up as swapped text.
TEST_F(RestClientTest, EachEngineCompletesItsOwnRequests) {
    kit_test::EngineRun other;
    std::vector<Response> otherCalls;
    run_.start(RestClient::HttpGet(url("/reply"), [this](const Response& r) { calls_.push_back(r); }));
    other.start(RestClient::HttpGet(url("/utf8"), [&](const Response& r) { otherCalls.push_back(r); }));
    // The newer engine is stepped first; each request still runs on the engine that started it.
    ASSERT_TRUE(other.stepUntil([&] { return other.engine().routineCount() == 0; }));
    ASSERT_TRUE(run_.stepUntil([&] { return run_.engine().routineCount() == 0; }));
    ASSERT_EQ(calls_.size(), 1U);
    EXPECT_EQ(calls_[0].Data, "the reply");
    ASSERT_EQ(otherCalls.size(), 1U);
    EXPECT_EQ(otherCalls[0].Data, kNonAscii);
    EXPECT_EQ(run_.messages(), std::vector<std::string>{"Data: the reply"});
    EXPECT_EQ(other.messages(), std::vector<std::string>{"Data: " + kNonAscii});
}

// Covers both fates of an unstarted routine: destroyed at the end of the inner scope, and kept
// alive while frames run.
TEST_F(RestClientTest, ARequestNoEngineStartedNeverSendsOrCallsBack) {
    int calls = 0;
    {
        engine::Routine unstarted = RestClient::HttpPost(url("/reply"), "{}", [&](const Response&) { ++calls; });
    }
    engine::Routine kept = RestClient::HttpGet(url("/reply"), [&](const Response&) { ++calls; });
    run_.stepFrames(3);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(server_->requests().empty());
}

}  // namespace
