/*
 * Checks which HTTPS servers the HTTP client accepts, holding the blocking send() and the
 * per-frame FrameClient to the same expectations. fetchBothWays returns both results and each test
 * loops over them. The servers are local and self-signed, so acceptance turns on the request's
 * caFile and on the name in the certificate.
 */
#include "engine/http/client.hpp"
#include "engine/http/frame_client.hpp"

#include "polling.hpp"
#include "test_server.hpp"
#include "tls_test_server.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace engine::http::test {
namespace {

// The request sent by the blocking client and by a frame client.
std::vector<Result> fetchBothWays(const Request& request) {
    FrameClient frames;
    const auto transfer = frames.start(request);
    EXPECT_TRUE(pollUntilDone(frames, *transfer));
    // Blocking result first, frame result second. The server may therefore see the same request
    // twice.
    return {send(request), transfer->result()};
}

// The file at this path is deleted with the server, so the request must be sent while the server
// lives.
Settings trusting(const TlsTestServer& server) {
    Settings settings;
    settings.caFile = server.certificateFile();
    return settings;
}

TEST(HttpTls, AnUntrustedCertificateIsRefused) {
    const TlsTestServer server;
    for (const Result& result : fetchBothWays(Request{.url = server.url("/hello")})) {
        EXPECT_EQ(result.outcome, Outcome::TransportFailure);
        // Status 0: the connection failed before an HTTP answer came.
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.error.find("certificate"), std::string::npos) << result.error;
        EXPECT_EQ(result.body, "");
    }
}

TEST(HttpTls, ATrustedCertificateIsAccepted) {
    const TlsTestServer server;
    for (const Result& result : fetchBothWays(Request{.url = server.url("/hello"), .settings = trusting(server)})) {
        EXPECT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.body, "hello");
    }
}

// The certificate is trusted here, which leaves its name as the reason for refusal:
// DNS:elsewhere.test does not cover 127.0.0.1.
TEST(HttpTls, ATrustedCertificateForAnotherHostIsRefused) {
    const TlsTestServer server({}, "DNS:elsewhere.test");
    for (const Result& result : fetchBothWays(Request{.url = server.url("/hello"), .settings = trusting(server)})) {
        EXPECT_EQ(result.outcome, Outcome::TransportFailure);
        EXPECT_NE(result.error.find("certificate"), std::string::npos) << result.error;
    }
}

TEST(HttpTls, RedirectsStayOnHttps) {
    const TlsTestServer server;
    for (const Result& result : fetchBothWays(Request{.url = server.url("/redirect"), .settings = trusting(server)})) {
        EXPECT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.body, "hello");
    }
}

TEST(HttpTls, AnHttpsAddressIsNotRedirectedToHttp) {
    const TestServer plain;
    const TlsTestServer server(plain.url("/counted"));
    for (const Result& result : fetchBothWays(Request{.url = server.url("/elsewhere"), .settings = trusting(server)})) {
        EXPECT_EQ(result.outcome, Outcome::TransportFailure);
        EXPECT_NE(result.error, "");
        EXPECT_EQ(result.body, "");
    }
    // Neither client may reach the plain server. The direct request that follows is the control:
    // it raises the count to 1, so the 0 means a refused redirect and not a dead counter.
    EXPECT_EQ(plain.countedRequestsSeen(), 0);
    EXPECT_TRUE(send(Request{.url = plain.url("/counted")}).ok());
    EXPECT_EQ(plain.countedRequestsSeen(), 1) << "the plain server counts what reaches it";
}

}  // namespace
}  // namespace engine::http::test
