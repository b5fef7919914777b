/*
 * Runs a FrameClient against a local TestServer one frame at a time and checks when transfers
 * become done, what their results hold, and how cancelling, dropping a handle or destroying the
 * client ends them. Tests start requests, run frames through the polling helpers and then read the
 * result, which throws while the transfer is unfinished. The fixture gives each test a new server
 * and client, and inFlight() shows whether an ended request has really left the client.
 */
#include "engine/http/frame_client.hpp"

#include "polling.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace engine::http::test {
namespace {

class FrameDriven : public testing::Test {
protected:
    // Starts a GET of /slow and runs frames until the server holds it.
    std::shared_ptr<Transfer> startHeldRequest() {
        // Waiting for a rise over the current count, not for a fixed number, keeps the helper
        // right in a test where the server has already counted slow requests.
        const int seenBefore = server.slowRequestsSeen();
        auto transfer = client.start(Request{.url = server.url("/slow")});
        EXPECT_TRUE(pollUntil(client, [&] { return server.slowRequestsSeen() > seenBefore; }));
        EXPECT_FALSE(transfer->isDone());
        return transfer;
    }

    // Members are destroyed in reverse order, so the client goes first and drops its connections
    // while the server still exists.
    TestServer server;
    FrameClient client;
};

TEST_F(FrameDriven, RequestsCompleteByPolling) {
    // Quotes and a non-ASCII letter show that the body survives the trip out, and back inside the
    // server's JSON, unchanged.
    const std::string body = "{\"slot\":\"300x250\",\"label\":\"\u00fcber\"}";
    const auto hello = client.start(Request{.url = server.url("/hello")});
    const auto posted = client.start(Request{.method = Method::Post,
                                             .url = server.url("/inspect"),
                                             .headers = {{"Content-Type", "application/json"}},
                                             .body = body});
    const auto missing = client.start(Request{.url = server.url("/missing")});
    const auto unreachable = client.start(Request{.url = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/"});
    EXPECT_EQ(client.inFlight(), 4U);

    // The vector shares ownership through the common base class, so one wait covers all four
    // transfers, whatever order they finish in.
    const std::vector<std::shared_ptr<engine::AsyncOperation>> all = {hello, posted, missing, unreachable};
    ASSERT_TRUE(pollUntil(client, [&] {
        return std::all_of(all.begin(), all.end(), [](const auto& operation) { return operation->isDone(); });
    }));
    EXPECT_EQ(client.inFlight(), 0U);

    EXPECT_TRUE(hello->result().ok());
    EXPECT_EQ(hello->result().body, "hello");

    ASSERT_TRUE(posted->result().ok()) << posted->result().error;
    const auto seen = nlohmann::json::parse(posted->result().body);
    EXPECT_EQ(seen["method"], "POST");
    EXPECT_EQ(seen["headers"]["Content-Type"], "application/json");
    EXPECT_EQ(seen["body"].get<std::string>(), body);

    // An HTTP error status still counts as a Reply: status and body are kept and the status line
    // becomes the error text. A transport failure, checked next, has status 0 and an empty body
    // instead.
    EXPECT_EQ(missing->result().outcome, Outcome::Reply);
    EXPECT_EQ(missing->result().status, 404);
    EXPECT_EQ(missing->result().error, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(missing->result().body, "nothing here");

    EXPECT_EQ(unreachable->result().outcome, Outcome::TransportFailure);
    EXPECT_EQ(unreachable->result().status, 0);
    EXPECT_NE(unreachable->result().error, "");
    EXPECT_EQ(unreachable->result().body, "");
}

TEST_F(FrameDriven, NothingHappensBeforePoll) {
    const auto transfer = client.start(Request{.url = server.url("/hello")});
    EXPECT_FALSE(transfer->isDone());
    // Reading a result too early is a caller's error and throws, so an unfinished transfer cannot
    // be mistaken for an empty reply.
    EXPECT_THROW(transfer->result(), std::logic_error);
    EXPECT_EQ(client.inFlight(), 1U);
}

TEST_F(FrameDriven, PollWithNothingInFlightIsHarmless) {
    client.poll();
    client.poll();
    EXPECT_EQ(client.inFlight(), 0U);
}

TEST_F(FrameDriven, CancelEndsTheRequestAtOnce) {
    const auto transfer = startHeldRequest();
    // No poll runs between cancel() and the checks: the transfer has to be done on return. The
    // second cancel() and the poll afterwards must leave that first result alone.
    transfer->cancel();
    EXPECT_TRUE(transfer->isDone());
    EXPECT_EQ(transfer->result().outcome, Outcome::TransportFailure);
    EXPECT_EQ(transfer->result().error, "request cancelled");
    EXPECT_EQ(client.inFlight(), 0U);
    transfer->cancel();
    client.poll();
    EXPECT_EQ(transfer->result().error, "request cancelled");
}

TEST_F(FrameDriven, CancelAfterCompletionKeepsTheResult) {
    const auto transfer = client.start(Request{.url = server.url("/hello")});
    ASSERT_TRUE(pollUntilDone(client, *transfer));
    transfer->cancel();
    EXPECT_EQ(transfer->result().body, "hello");
}

TEST_F(FrameDriven, DroppingTheLastHandleAbortsTheRequest) {
    auto held = startHeldRequest();
    const auto other = client.start(Request{.url = server.url("/hello")});
    // This was the only owner, so the count falls from 2 to 1 without a poll, and the other
    // request must still complete.
    held.reset();
    EXPECT_EQ(client.inFlight(), 1U);
    ASSERT_TRUE(pollUntilDone(client, *other));
    EXPECT_EQ(other->result().body, "hello");
}

TEST_F(FrameDriven, ASharedHandleKeepsTheRequestAlive) {
    auto transfer = client.start(Request{.url = server.url("/hello")});
    const std::shared_ptr<engine::AsyncOperation> waiter = transfer;
    transfer.reset();
    ASSERT_TRUE(pollUntilDone(client, *waiter));
}

TEST_F(FrameDriven, ClientShutDownEndsRequestsInFlight) {
    // Held by pointer so that the client can be destroyed while the transfer's handle lives on.
    // The handle must then keep a readable result and accept a late cancel().
    auto frames = std::make_unique<FrameClient>();
    const auto transfer = frames->start(Request{.url = server.url("/slow")});
    ASSERT_TRUE(pollUntil(*frames, [&] { return server.slowRequestsSeen() > 0; }));
    frames.reset();
    ASSERT_TRUE(transfer->isDone());
    EXPECT_EQ(transfer->result().outcome, Outcome::TransportFailure);
    EXPECT_EQ(transfer->result().error, "HTTP client shut down");
    transfer->cancel();
}

TEST_F(FrameDriven, UnsendableRequestIsDoneAtOnce) {
    // A line break cannot be part of a header value, so start() refuses the request itself: it is
    // done before any poll and is never counted as in flight.
    const auto transfer = client.start(Request{.url = server.url("/hello"), .headers = {{"X-Bad", "a\nb"}}});
    EXPECT_TRUE(transfer->isDone());
    EXPECT_EQ(transfer->result().outcome, Outcome::TransportFailure);
    EXPECT_EQ(transfer->result().error, "invalid value of header \"X-Bad\"");
    EXPECT_EQ(client.inFlight(), 0U);
}

}  // namespace
}  // namespace engine::http::test
