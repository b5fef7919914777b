/*
 * Tests the blocking HTTP client against a local test server. A test sends a request through send
 * and checks the Result, or lets the server's /inspect path report as JSON what arrived, which
 * shows the request as it went over the wire. The cases keep two kinds of failure apart: a reply
 * with an error status is still a Reply, while a call that gets no usable answer is a
 * TransportFailure with its reason in the error text. throwIfFailed must turn both into a
 * RequestError.
 */
#include "engine/http/client.hpp"

#include "test_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <thread>

namespace engine::http::test {
namespace {

class BlockingClient : public testing::Test {
protected:
    Result get(std::string_view path) { return send(Request{.url = server.url(path)}); }

    // What /inspect saw of a request.
    nlohmann::json inspect(Request request) {
        // Replaces any address the caller set, so callers leave it out.
        request.url = server.url("/inspect");
        const Result result = send(request);
        EXPECT_TRUE(result.ok()) << result.error;
        return nlohmann::json::parse(result.body);
    }

    // GoogleTest builds a new fixture for each test, so no test sees requests that another one
    // made.
    TestServer server;
};

TEST_F(BlockingClient, GetReturnsTheBody) {
    const Result result = get("/hello");
    EXPECT_EQ(result.outcome, Outcome::Reply);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "hello");
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.ok());
}

TEST_F(BlockingClient, ACancelledSendEndsWhileTheServerHoldsIt) {
    std::atomic<bool> cancelled{false};
    Result result;
    // Runs on its own thread because send blocks. The loop below waits until the server has the
    // request, so the cancel hits a call in progress and not one that has yet to start.
    std::thread caller([&] { result = send(Request{.url = server.url("/slow")}, &cancelled); });
    while (server.slowRequestsSeen() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cancelled = true;
    // The other thread writes result, so it may only be read after the join.
    caller.join();
    EXPECT_EQ(result.outcome, Outcome::TransportFailure);
    EXPECT_EQ(result.error, "cancelled");
    // Not cancelled, the same call works as send(request).
    const std::atomic<bool> never{false};
    EXPECT_EQ(send(Request{.url = server.url("/hello")}, &never).body, "hello");
}

TEST_F(BlockingClient, EmptyReplyBody) {
    const Result result = get("/empty");
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.body, "");
}

TEST_F(BlockingClient, PostSendsBodyAndHeaders) {
    const std::string body = "{\"name\":\"Zo\u00eb \u2713 \u65e5\u672c\"}";
    const nlohmann::json seen = inspect(Request{
        .method = Method::Post, .headers = {{"Content-Type", "application/json"}, {"X-Game", "racer"}}, .body = body});
    EXPECT_EQ(seen["method"], "POST");
    EXPECT_EQ(seen["headers"]["Content-Type"], "application/json");
    EXPECT_EQ(seen["headers"]["X-Game"], "racer");
    // Content-Length counts bytes, not characters, and body.size() does too; they differ here as
    // the text is not plain ASCII.
    EXPECT_EQ(seen["headers"]["Content-Length"], std::to_string(body.size()));
    EXPECT_EQ(seen["body"].get<std::string>(), body);
}

TEST_F(BlockingClient, NonAsciiBodyComesBackAsTheSameUtf8Bytes) {
    // Holds UTF-8 sequences of two, three and four bytes. The raw reply is searched without
    // parsing it, so the bytes themselves must survive the trip in both directions.
    const std::string body = "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8f\x81";
    const Result result = send(Request{.method = Method::Post, .url = server.url("/inspect"), .body = body});
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_NE(result.body.find(body), std::string::npos);
}

TEST_F(BlockingClient, EmptyPostBodyGoesOutWithItsContentType) {
    const nlohmann::json seen =
        inspect(Request{.method = Method::Post, .headers = {{"Content-Type", "application/json"}}});
    EXPECT_EQ(seen["method"], "POST");
    EXPECT_EQ(seen["headers"]["Content-Type"], "application/json");
    EXPECT_EQ(seen["headers"]["Content-Length"], "0");
    EXPECT_EQ(seen["body"], "");
}

TEST_F(BlockingClient, NoHeaderIsAddedToAPost) {
    // The large body matters, as some HTTP libraries add an Expect header only to big posts, and
    // some give a post a default Content-Type.
    const nlohmann::json seen = inspect(Request{.method = Method::Post, .body = std::string(2'000'000, 'b')});
    EXPECT_FALSE(seen["headers"].contains("Content-Type"));
    EXPECT_FALSE(seen["headers"].contains("Expect"));
    EXPECT_EQ(seen["body"].get<std::string>().size(), 2'000'000U);
}

TEST_F(BlockingClient, GetSendsNoBody) {
    // A body set on a GET is dropped without an error.
    const nlohmann::json seen = inspect(Request{.method = Method::Get, .body = "ignored"});
    EXPECT_EQ(seen["method"], "GET");
    EXPECT_EQ(seen["body"], "");
}

struct ErrorStatusCase {
    const char* path;
    std::int64_t status;
    const char* error;
    const char* body;
};

// GoogleTest finds this by argument lookup and names a failing case by its path instead of
// printing raw bytes.
void PrintTo(const ErrorStatusCase& c, std::ostream* out) { *out << c.path; }

class BlockingClientErrorStatus : public BlockingClient, public testing::WithParamInterface<ErrorStatusCase> {};

TEST_P(BlockingClientErrorStatus, IsAReplyWithTheStatusLineAsError) {
    const ErrorStatusCase& c = GetParam();
    const Result result = get(c.path);
    EXPECT_EQ(result.outcome, Outcome::Reply);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.body, c.body);
    EXPECT_FALSE(result.ok());
    try {
        // The cast discards the return value on purpose, since only the throw matters. If nothing
        // is thrown, FAIL on the next line ends the test.
        static_cast<void>(throwIfFailed(result));
        FAIL() << "no RequestError";
    } catch (const RequestError& error) {
        EXPECT_STREQ(error.what(), c.error);
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.outcome(), Outcome::Reply);
    }
}

// Runs the test above once per entry. The expected error is the reply's whole status line, not
// just the number, and the body is kept beside it.
INSTANTIATE_TEST_SUITE_P(Statuses, BlockingClientErrorStatus,
                         testing::Values(ErrorStatusCase{"/missing", 404, "HTTP/1.1 404 Not Found", "nothing here"},
                                         ErrorStatusCase{"/broken", 500, "HTTP/1.1 500 Internal Server Error",
                                                         "broken"}));

TEST_F(BlockingClient, UnreachablePortIsATransportFailure) {
    const Result result = send(Request{.url = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/"});
    EXPECT_EQ(result.outcome, Outcome::TransportFailure);
    // No reply came, so there is no HTTP status and the field stays 0.
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.error, "");
    EXPECT_EQ(result.body, "");
    EXPECT_FALSE(result.ok());
    try {
        static_cast<void>(throwIfFailed(result));
        FAIL() << "no RequestError";
    } catch (const RequestError& error) {
        // Compares text, not pointers, because result.error is a std::string.
        EXPECT_EQ(error.what(), result.error);
        EXPECT_EQ(error.outcome(), Outcome::TransportFailure);
    }
}

TEST_F(BlockingClient, ThrowIfFailedPassesAnOkResultThrough) { EXPECT_EQ(throwIfFailed(get("/hello")).body, "hello"); }

TEST_F(BlockingClient, MalformedAddressesAreTransportFailures) {
    // The last address is well formed except for its port, which is above the highest one, 65535.
    for (const char* url : {"", "http://", "not an address", "http://127.0.0.1:99999/"}) {
        SCOPED_TRACE(url);
        const Result result = send(Request{.url = url});
        EXPECT_EQ(result.outcome, Outcome::TransportFailure);
        EXPECT_NE(result.error, "");
    }
}

TEST_F(BlockingClient, HeadersThatWouldSplitTheRequestAreRefused) {
    // Covers line breaks in a value and in a name, a space in a name, an empty name and a NUL. The
    // NUL value gives its length, as a plain literal would end at the NUL and look harmless.
    const std::vector<Header> bad = {{"X-Ok", "a\r\nX-Injected: 1"},
                                     {"X-Bad\n", "v"},
                                     {"Bad Name", "v"},
                                     {"", "v"},
                                     {"X-Nul", std::string("a\0b", 3)}};
    for (const Header& header : bad) {
        SCOPED_TRACE(header.name);
        const Result result = send(Request{.url = server.url("/inspect"), .headers = {header}});
        EXPECT_EQ(result.outcome, Outcome::TransportFailure);
        // The error has to mention the header, which shows that the call failed for this reason
        // and not because of the connection.
        EXPECT_NE(result.error.find("header"), std::string::npos) << result.error;
    }
}

TEST_F(BlockingClient, RedirectsAreFollowed) {
    const Result result = get("/redirect");
    EXPECT_TRUE(result.ok());
    // The body is the one /hello gives, so the result describes the final reply and not the
    // redirect.
    EXPECT_EQ(result.body, "hello");
}

}  // namespace
}  // namespace engine::http::test
