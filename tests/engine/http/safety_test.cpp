/*
 * Checks the limits that HTTP requests run under: allowed schemes, body size, time, redirects, and
 * control characters in the server's status line. Several cases send the same request through the
 * blocking `send` and through a polled `FrameClient`, since both must keep the same rules. A
 * request that breaks a limit is expected to end as a `TransportFailure` with an explaining error,
 * not as a shortened reply. Settings come from the request if it has its own, otherwise from the
 * client's defaults.
 */
#include "engine/http/client.hpp"
#include "engine/http/frame_client.hpp"

#include "polling.hpp"
#include "raw_reply_server.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace engine::http::test {
namespace {

using namespace std::chrono_literals;

// Changes the body limit alone; time-outs, redirects and image limits keep their default values.
Settings withBodyLimit(std::size_t bytes) {
    Settings settings;
    settings.maxBodyBytes = bytes;
    return settings;
}

class HttpSafety : public testing::Test {
protected:
    TestServer server;
};

TEST(HttpSettings, DefaultsAreTheSafeOnes) {
    const FrameClient frames;
    EXPECT_EQ(frames.defaults().totalTimeout, Settings{}.totalTimeout);
    EXPECT_EQ(frames.defaults().maxBodyBytes, Settings{}.maxBodyBytes);
    // The comparisons above only show that a new client starts from `Settings{}`. The literal
    // values from here on make a changed default fail the test; the body limit, for example, is 16
    // × 1024 × 1024 = 16,777,216 bytes.
    const Settings settings;
    EXPECT_EQ(settings.connectTimeout, 10s);
    EXPECT_EQ(settings.totalTimeout, 30s);
    EXPECT_EQ(settings.maxBodyBytes, 16U * 1024U * 1024U);
    EXPECT_EQ(settings.maxRedirects, 5);
    EXPECT_EQ(settings.imageLimits.maxWidth, 4096);
    EXPECT_EQ(settings.imageLimits.maxHeight, 4096);
    EXPECT_EQ(settings.caFile, "") << "the system's authorities";
}

TEST_F(HttpSafety, SchemesOtherThanHttpAndHttpsAreRefused) {
    // The file really exists and has contents, so the empty body expected below cannot come from a
    // missing file.
    const std::filesystem::path secret = std::filesystem::temp_directory_path() / "engine_http_secret.txt";
    std::ofstream(secret) << "secret contents";
    // The second URL starts as plain HTTP and only its redirect leads to a file, so the scheme has
    // to be checked again on each hop. For the last two, an allowed scheme would fail to connect
    // to the unused port and give a different error.
    const std::string urls[] = {"file://" + secret.string(), server.url("/redirect-to-file"),
                                "ftp://127.0.0.1:" + std::to_string(unusedPort()) + "/",
                                "dict://127.0.0.1:" + std::to_string(unusedPort()) + "/"};
    FrameClient frames;
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const Result blocking = send(Request{.url = url});
        const auto transfer = frames.start(Request{.url = url});
        ASSERT_TRUE(pollUntilDone(frames, *transfer));
        for (const Result& result : {blocking, transfer->result()}) {
            EXPECT_EQ(result.outcome, Outcome::TransportFailure);
            EXPECT_NE(result.error.find("not supported or disabled"), std::string::npos) << result.error;
            EXPECT_EQ(result.body, "");
        }
    }
    std::filesystem::remove(secret);
}

TEST_F(HttpSafety, BodyOverTheLimitAbortsTheExchange) {
    // `/big` announces its 1000 bytes in Content-Length, while `/big-chunked` gives no size
    // beforehand, so there the limit can only be kept by counting bytes as they arrive.
    for (const char* path : {"/big", "/big-chunked"}) {
        SCOPED_TRACE(path);
        const Result result = send(Request{.url = server.url(path), .settings = withBodyLimit(999)});
        EXPECT_EQ(result.outcome, Outcome::TransportFailure);
        EXPECT_EQ(result.error, "reply body over the limit of 999 bytes");
        // What arrived before the abort is not handed out as a partial body.
        EXPECT_EQ(result.body, "");

        // The limit itself is allowed: 1000 bytes pass a limit of 1000 and fail one of 999.
        const Result exact = send(Request{.url = server.url(path), .settings = withBodyLimit(1000)});
        EXPECT_TRUE(exact.ok()) << exact.error;
        EXPECT_EQ(exact.body.size(), 1000U);
    }
}

TEST_F(HttpSafety, FrameDrivenRequestsKeepTheBodyLimit) {
    FrameClient frames;
    // The server writes pieces of 100 bytes, so the count passes 150 within the second piece, well
    // before the end of the body.
    const auto transfer = frames.start(Request{.url = server.url("/big-chunked"), .settings = withBodyLimit(150)});
    ASSERT_TRUE(pollUntilDone(frames, *transfer));
    EXPECT_EQ(transfer->result().outcome, Outcome::TransportFailure);
    EXPECT_EQ(transfer->result().error, "reply body over the limit of 150 bytes");
}

TEST_F(HttpSafety, AClientsDefaultsApplyToItsRequestsWithoutTheirOwn) {
    FrameClient limited, other;
    limited.setDefaults(withBodyLimit(10));
    auto fetch = [](FrameClient& frames, Request request) {
        const auto transfer = frames.start(std::move(request));
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value, which a
        // function returning a `Result` cannot do.
        EXPECT_TRUE(pollUntilDone(frames, *transfer));
        return transfer->result();
    };
    // "hello" has 5 bytes and fits the limit of 10.
    EXPECT_TRUE(fetch(limited, Request{.url = server.url("/hello")}).ok());
    EXPECT_EQ(fetch(limited, Request{.url = server.url("/big")}).error, "reply body over the limit of 10 bytes");
    // A request's own settings replace the client's defaults as a whole: `Settings{}` brings back
    // the 16 MiB limit, and the 1000 bytes pass.
    EXPECT_TRUE(fetch(limited, Request{.url = server.url("/big"), .settings = Settings{}}).ok());
    EXPECT_TRUE(fetch(other, Request{.url = server.url("/big")}).ok()) << "another client keeps its own defaults";
    EXPECT_TRUE(send(Request{.url = server.url("/big")}).ok()) << "the blocking client keeps the safe defaults";
}

TEST_F(HttpSafety, WholeExchangeTimesOut) {
    Settings settings;
    settings.totalTimeout = 200ms;
    // `/slow` holds its reply until the server is told to release it, so nothing but the time-out
    // can end this call.
    const Result blocking = send(Request{.url = server.url("/slow"), .settings = settings});

    FrameClient frames;
    const auto transfer = frames.start(Request{.url = server.url("/slow"), .settings = settings});
    ASSERT_TRUE(pollUntilDone(frames, *transfer));

    for (const Result& result : {blocking, transfer->result()}) {
        EXPECT_EQ(result.outcome, Outcome::TransportFailure);
        EXPECT_NE(result.error.find("timed out"), std::string::npos) << result.error;
    }
}

// A connect time-out far longer than the whole exchange's: the exchange's limit ends it, in
// curl's words for the whole operation.
TEST_F(HttpSafety, TheWholeExchangeLimitEndsAConnectedExchangeBeforeTheConnectLimit) {
    Settings settings;
    settings.connectTimeout = 600s;
    settings.totalTimeout = 200ms;
    FrameClient frames;
    const auto transfer = frames.start(Request{.url = server.url("/slow"), .settings = settings});
    // Polling gives up after 20,000 sleeps of 1 ms, at least 20 seconds. That leaves plenty of
    // room for the 200 ms limit.
    ASSERT_TRUE(pollUntilDone(frames, *transfer)) << "still waiting for the slow reply";
    EXPECT_EQ(transfer->result().outcome, Outcome::TransportFailure);
    EXPECT_NE(transfer->result().error.find("Operation timed out"), std::string::npos) << transfer->result().error;
}

TEST_F(HttpSafety, RedirectsStopAtTheLimit) {
    // The default limit of 5 redirects applies, and passing it is a failure, not a reply with the
    // last 302.
    const Result looping = send(Request{.url = server.url("/redirect-loop")});
    EXPECT_EQ(looping.outcome, Outcome::TransportFailure);
    EXPECT_NE(looping.error.find("redirects"), std::string::npos) << looping.error;

    Settings noRedirects;
    // Zero means that redirects are not followed at all: the 302 itself is the reply. `ok()` holds
    // for it, so `ok()` does not imply a 2xx status.
    noRedirects.maxRedirects = 0;
    const Result unfollowed = send(Request{.url = server.url("/redirect"), .settings = noRedirects});
    EXPECT_EQ(unfollowed.outcome, Outcome::Reply);
    EXPECT_EQ(unfollowed.status, 302);
    EXPECT_TRUE(unfollowed.ok());
}

// The reply's literal is split after `\x9b` because a hex escape takes in every hex digit that
// follows, and the "1" would become part of it.
TEST(HttpServerText, ControlCharactersOfAStatusLineAreRemoved) {
    // ESC, a lone carriage return, DEL, CSI as UTF-8, a C0 control, and NEL as UTF-8 with a C0
    // control between its bytes (each of the two is then no character: replaced); an ordinary é stays.
    const RawReplyServer server(
        "HTTP/1.1 404 Not\x1b[2J Found\rX\x7f\xc2\x9b"
        "1m\x01 \xc2\x02\x85\xc3\xa9\r\n"
        "Content-Length: 4\r\nConnection: close\r\n\r\ngone");
    FrameClient frames;
    const auto transfer = frames.start(Request{.url = server.url("/")});
    ASSERT_TRUE(pollUntilDone(frames, *transfer));
    for (const Result& result : {send(Request{.url = server.url("/")}), transfer->result()}) {
        // A 404 is still a `Reply`: its status line goes into `error` and its body is kept.
        EXPECT_EQ(result.outcome, Outcome::Reply);
        EXPECT_EQ(result.status, 404);
        // ESC goes and leaves "[2J"; the carriage return goes, joining "Found" and "X"; DEL and
        // the two bytes of CSI go, leaving "1m". Of `c2 02 85` the middle byte is removed, and the
        // two others each become U+FFFD, which is `ef bf bd` in UTF-8.
        EXPECT_EQ(result.error, "HTTP/1.1 404 Not[2J FoundX1m \xef\xbf\xbd\xef\xbf\xbd\xc3\xa9");
        EXPECT_EQ(result.body, "gone");
    }
}

}  // namespace
}  // namespace engine::http::test
