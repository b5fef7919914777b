/*
 * Checks `FrameClient::read`, which fetches a reply, runs a reader function on it away from the
 * polling thread, and gives the reader's value back through polling. The gate stops the reading
 * thread at the start of a read, so a test can examine or cancel a read that is half done and then
 * let it go on. A test that does not need that pause releases the gate first. The cases cover
 * where the reader runs, failed replies, a reader that throws, and handles that are cancelled,
 * dropped or outlive the client.
 */
#include "engine/http/reply_read.hpp"

#include "polling.hpp"
#include "read_gate.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace engine::http::test {
namespace {

// What a reader saw of its reply, and where it ran.
struct Seen {
    Outcome outcome = Outcome::TransportFailure;
    std::int64_t status = 0;
    std::string body;
    std::thread::id thread;
};

// Used as the reader, so the thread id it takes is that of the thread doing the read, not of the
// test.
Seen see(const Result& reply) { return Seen{reply.outcome, reply.status, reply.body, std::this_thread::get_id()}; }

class ReplyReads : public testing::Test {
protected:
    // Members go in reverse order: the client first, then the gate its worker calls into, and the
    // server last.
    TestServer server;
    ReadGate gate;
    // Held by pointer so that a test can destroy the client early, while the gate and the server
    // are still there.
    std::unique_ptr<FrameClient> client = std::make_unique<FrameClient>();
};

TEST_F(ReplyReads, TheReaderRunsOffThePollingThreadAndPollDoesNotWaitForIt) {
    const auto reading = client->read(Request{.url = server.url("/hello")}, see);
    ASSERT_TRUE(pollUntil(*client, [&] { return gate.isHolding(); }));
    EXPECT_NE(gate.readingThread(), std::this_thread::get_id());
    // The reader is still held here. A poll that waited for it would block until the gate's own
    // time limit ran out, and the read would then be done, failing the next check.
    for (int frame = 0; frame < 10; ++frame) {
        client->poll();
    }
    EXPECT_FALSE(reading->isDone());
    EXPECT_THROW((void)reading->value(), std::logic_error);
    EXPECT_THROW((void)reading->response(), std::logic_error);

    gate.release();
    ASSERT_TRUE(pollUntilDone(*client, *reading));
    ASSERT_TRUE(reading->value());
    EXPECT_EQ(reading->value()->thread, gate.readingThread());
    EXPECT_EQ(reading->value()->body, "hello");
    EXPECT_EQ(reading->unread(), "");
    EXPECT_EQ(reading->response().body, "hello") << "the body comes back from the worker";
}

TEST_F(ReplyReads, EveryOutcomeReachesTheReader) {
    // A release lasts: once set it is not taken back, so the reads below pass the gate without
    // stopping.
    gate.release();
    struct Case {
        std::string url;
        Outcome outcome;
        std::int64_t status;
        std::string body;
    };
    // A transport failure also goes through the reader: the last URL names a port nobody listens
    // on, so the reader sees status 0 and an empty body.
    for (const Case& c :
         {Case{server.url("/missing"), Outcome::Reply, 404, "nothing here"},
          Case{server.url("/broken"), Outcome::Reply, 500, "broken"},
          Case{server.url("/empty"), Outcome::Reply, 200, ""},
          Case{"http://127.0.0.1:" + std::to_string(unusedPort()) + "/", Outcome::TransportFailure, 0, ""}}) {
        SCOPED_TRACE(c.url);
        const auto reading = client->read(Request{.url = c.url}, see);
        ASSERT_TRUE(pollUntilDone(*client, *reading));
        ASSERT_TRUE(reading->value());
        EXPECT_EQ(reading->value()->outcome, c.outcome);
        EXPECT_EQ(reading->value()->status, c.status);
        EXPECT_EQ(reading->value()->body, c.body);
        EXPECT_EQ(reading->response().status, c.status);
    }
}

TEST_F(ReplyReads, AReaderThatThrowsLeavesNoValueAndTheWorkerGoesOn) {
    gate.release();
    const auto failed = client->read(Request{.url = server.url("/hello")},
                                     [](const Result&) -> int { throw std::runtime_error("bad"); });
    ASSERT_TRUE(pollUntilDone(*client, *failed));
    EXPECT_FALSE(failed->value());
    // The exception's text becomes `unread()`, while the reply itself stays available as a good
    // one: a failed reader is not a failed request.
    EXPECT_EQ(failed->unread(), "bad");
    EXPECT_TRUE(failed->response().ok());
    const auto next = client->read(Request{.url = server.url("/hello")}, see);
    ASSERT_TRUE(pollUntilDone(*client, *next));
    ASSERT_TRUE(next->value());
    EXPECT_EQ(next->value()->body, "hello");
}

TEST_F(ReplyReads, CancellingOrDroppingDuringTheReadEndsItAtOnce) {
    const auto cancelled = client->read(Request{.url = server.url("/hello")}, see);
    ASSERT_TRUE(pollUntil(*client, [&] { return gate.isHolding(); }));
    // The worker is still inside the gate, so the read has to end without its help and without
    // another poll.
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isDone());
    EXPECT_FALSE(cancelled->value());
    EXPECT_EQ(cancelled->unread(), "request cancelled");
    auto dropped = client->read(Request{.url = server.url("/hello")}, see);
    gate.release();
    // `inFlight()` can be zero while a read is still held, as the next test relies on, so this
    // waits for the exchanges only and not for the readers.
    ASSERT_TRUE(pollUntil(*client, [&] { return client->inFlight() == 0; }));
    dropped.reset();
    const auto next = client->read(Request{.url = server.url("/hello")}, see);
    ASSERT_TRUE(pollUntilDone(*client, *next));
    EXPECT_TRUE(next->value());
    EXPECT_FALSE(cancelled->value()) << "a read given up stays given up";
}

TEST_F(ReplyReads, DestroyingTheClientDuringAReadIsSafe) {
    const auto reading = client->read(Request{.url = server.url("/hello")}, see);
    const auto queued = client->read(Request{.url = server.url("/hello")}, see);
    // Both replies have arrived by now: one read is held at the gate and the other has not
    // produced a value.
    ASSERT_TRUE(pollUntil(*client, [&] { return gate.isHolding() && client->inFlight() == 0; }));
    // Released before the reset, because destroying the client joins the held thread. No poll
    // comes between the two, so both reads must end as shut down even if a reader has already
    // finished.
    gate.release();
    client.reset();
    for (const auto& r : {reading, queued}) {
        ASSERT_TRUE(r->isDone());
        EXPECT_FALSE(r->value());
        EXPECT_EQ(r->unread(), "HTTP client shut down");
        // A handle may outlive its client, and cancelling it then has to be harmless.
        r->cancel();
    }
}

}  // namespace
}  // namespace engine::http::test
