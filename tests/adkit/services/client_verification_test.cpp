#include "adkit/services/client_verification.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adkit/services/ad_service.hpp"
#include "kit_test_support.hpp"
#include "tools/devserver/ad_service.hpp"

namespace {

using namespace VorsaSdkScript;

const char* const kVerifiedLine = "<size=16><color=Green><b>Client is verified </b></color></size>";
const char* const kExceptionPrefix = "ClientVerificationClass Exception ";
const char* const kCredentialsLine = "<color=Yellow>Client or Game is Wrong. Please Check your credentials</color>";

const char* const kVerificationService = R"({
  "clients": [
    {"client_id": "client-two", "game_id": "game-two"},
    {"client_id": "client-false", "game_id": "game-false"},
    {"client_id": "client-empty", "game_id": "game-empty"},
    {"client_id": "client-500", "game_id": "game-500"}
  ],
  "games": {
    "game-two": {"verification": {"success": true, "payload": {
      "title": "Two endpoints", "androidAppID": "android-two", "iosAppID": "ios-two",
      "DSPEndpoints": ["http://127.0.0.1:9/first", "http://127.0.0.1:9/second"]}}},
    "game-false": {"verification": {"success": false, "payload": {
      "title": "Refused", "DSPEndpoints": ["http://127.0.0.1:9/refused"]}}},
    "game-empty": {"verification": {"success": true, "payload": {"title": "No endpoints", "DSPEndpoints": []}}},
    "game-500": {"verification": {"status": 500, "success": true, "payload": {
      "title": "Error status", "DSPEndpoints": ["http://127.0.0.1:9/error"]}}}
  }
})";

const std::string kEndpointBefore = "http://127.0.0.1:9/before";

class ClientVerificationTest : public testing::Test {
protected:
    ClientVerificationTest() : server_(kit_test::startAdService(kVerificationService)) {
        Clientstat::resetClassState();
        run_.engine().extension<AdServiceAddress>().setBaseUrl(server_->baseUrl());
    }
    ~ClientVerificationTest() override { Clientstat::resetClassState(); }

    // A verification whose earlier results can be told apart from a new reply.
    // A verification on this test's engine.
    ClientVerification verification() {
        ClientVerification v;
        v.engine = &run_.engine();
        return v;
    }
    // Points the address at a server whose verification answers `body` with status 200.
    std::unique_ptr<devserver::DevServer> serveVerification(const std::string& body) {
        auto scripted = kit_test::startServer([body](devserver::Routes& routes) {
            routes.post(devserver::kVerifyClientPath, [body](const devserver::Request&, devserver::Response& res) {
                res.set_content(body, "application/json");
            });
        });
        run_.engine().extension<AdServiceAddress>().setBaseUrl(scripted->baseUrl());
        return scripted;
    }
    ClientVerification withEarlierResults() {
        ClientVerification v = verification();
        v.clientStat.payload.title = "before";
        v.m_ORTBEndpoint = kEndpointBefore;
        v.IsVerified = true;
        Clientstat::IsVerified = true;
        return v;
    }

    std::unique_ptr<devserver::DevServer> server_;
    kit_test::EngineRun run_;
};

struct VerificationCase {
    const char* label;
    std::string clientId;
    std::string gameId;
    bool isVerified;
    bool serviceVerdict;
    std::string endpoint;   // m_ORTBEndpoint afterwards
    std::string title;      // clientStat.payload.title afterwards
    bool failed;            // the exception and credentials lines instead of the verified line
    std::string inFailure;  // text the exception line contains
};

TEST_F(ClientVerificationTest, VerifiesAgainstTheAdService) {
    const std::vector<VerificationCase> cases = {
        {"success with two endpoints", "client-two", "game-two", true, true, "http://127.0.0.1:9/first",
         "Two endpoints", false, ""},
        {"success false with an endpoint", "client-false", "game-false", true, false, "http://127.0.0.1:9/refused",
         "Refused", false, ""},
        {"empty endpoint list", "client-empty", "game-empty", false, false, kEndpointBefore, "No endpoints", true,
         "DSP endpoint"},
        {"401 for unknown identifiers", "client-two", "game-other", false, false, kEndpointBefore, "before", true,
         "401"},
        {"500 with a usable body", "client-500", "game-500", false, false, kEndpointBefore, "before", true, "500"},
    };
    for (const VerificationCase& c : cases) {
        SCOPED_TRACE(c.label);
        run_.clearLines();
        ClientVerification v = withEarlierResults();
        v.VerifyClientAndGame(c.clientId, c.gameId);

        EXPECT_EQ(v.IsVerified, c.isVerified);
        EXPECT_EQ(Clientstat::IsVerified, c.serviceVerdict);
        EXPECT_EQ(v.m_ORTBEndpoint, c.endpoint);
        EXPECT_EQ(v.clientStat.payload.title, c.title);
        const auto lines = run_.messages();
        if (c.failed) {
            ASSERT_EQ(lines.size(), 2U);
            EXPECT_TRUE(lines[0].starts_with(kExceptionPrefix)) << lines[0];
            EXPECT_NE(lines[0].find(c.inFailure), std::string::npos) << lines[0];
            EXPECT_EQ(lines[1], kCredentialsLine);
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{kVerifiedLine});
        }
    }
}

TEST_F(ClientVerificationTest, AnEmptyEndpointListKeepsTheParsedReply) {
    ClientVerification v = verification();
    v.VerifyClientAndGame("client-empty", "game-empty");
    EXPECT_TRUE(v.clientStat.success);
    EXPECT_EQ(v.clientStat.payload.title, "No endpoints");
    EXPECT_TRUE(v.clientStat.payload.DSPEndpoints.empty());
    EXPECT_EQ(v.m_ORTBEndpoint, "");
}

TEST_F(ClientVerificationTest, PostsTheCredentialsAsJson) {
    ClientVerification v = verification();
    v.VerifyClientAndGame("client-two", "game-two");
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, devserver::kVerifyClientPath);
    EXPECT_EQ(requests[0].contentType, "application/json");
    EXPECT_EQ(requests[0].body, R"({"client_id":"client-two","game_id":"game-two"})");
}

TEST_F(ClientVerificationTest, AnUnreachableServiceIsAFailureThatLeavesTheEarlierResults) {
    run_.engine().extension<AdServiceAddress>().setBaseUrl(kit_test::unreachableBaseUrl());
    ClientVerification v = withEarlierResults();
    EXPECT_NO_THROW(v.VerifyClientAndGame("client-two", "game-two"));
    EXPECT_FALSE(v.IsVerified);
    EXPECT_FALSE(Clientstat::IsVerified);
    EXPECT_EQ(v.m_ORTBEndpoint, kEndpointBefore);
    EXPECT_EQ(v.clientStat.payload.title, "before");
    const auto lines = run_.messages();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(lines[0].starts_with(kExceptionPrefix)) << lines[0];
    EXPECT_EQ(lines[1], kCredentialsLine);
}

TEST_F(ClientVerificationTest, AReplyWithoutAUsableRecordIsAFailure) {
    struct ReplyCase {
        const char* body;
        const char* inFailure;
    };
    const std::vector<ReplyCase> cases = {
        {"not json", "parse"},
        {"null", "object"},
        {R"({"success": true})", "DSP endpoint"},
        {R"({"success": true, "payload": {"title": "x"}})", "DSP endpoint"},
        {R"([{"success": true, "payload": {"DSPEndpoints": ["http://127.0.0.1:9/a"]}}])", "object"},
        {R"({"success": true, "payload": {"DSPEndpoints": "http://127.0.0.1:9/a"}})", "DSP endpoint"},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.body);
        const auto scripted = serveVerification(c.body);
        run_.clearLines();
        ClientVerification v = withEarlierResults();
        v.VerifyClientAndGame("client-two", "game-two");
        EXPECT_FALSE(v.IsVerified);
        EXPECT_FALSE(Clientstat::IsVerified);
        EXPECT_EQ(v.m_ORTBEndpoint, kEndpointBefore);
        const auto lines = run_.messages();
        ASSERT_EQ(lines.size(), 2U);
        EXPECT_TRUE(lines[0].starts_with(kExceptionPrefix)) << lines[0];
        EXPECT_NE(lines[0].find(c.inFailure), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], kCredentialsLine);
    }
}

// Real services send numbers where the record has text: each field that does not fit stays empty,
// and the rest of the reply is read.
TEST_F(ClientVerificationTest, FieldsOfAnotherTypeAreReadLeniently) {
    const auto scripted = serveVerification(R"({"success": "yes", "payload": {
        "id": 7.0, "user_id": "12", "genres_id": 2.5, "title": 42, "platform": true, "androidAppID": 1.5,
        "iosAppID": {"id": 1}, "ADservingData": "none", "AdunitIDs": [1], "created_at": 1700000000,
        "DSPEndpoints": ["http://127.0.0.1:9/a", 3]}})");
    ClientVerification v = withEarlierResults();
    v.VerifyClientAndGame("client-two", "game-two");
    EXPECT_TRUE(v.IsVerified);
    EXPECT_FALSE(Clientstat::IsVerified);  // "yes" is no boolean: the verdict stays false
    EXPECT_EQ(v.m_ORTBEndpoint, "http://127.0.0.1:9/a");
    const Payload& p = v.clientStat.payload;
    EXPECT_EQ(p.id, 7);
    EXPECT_EQ(p.user_id, 0);
    EXPECT_EQ(p.genres_id, 0);
    EXPECT_EQ(p.title, "42");
    EXPECT_EQ(p.platform, "true");
    EXPECT_EQ(p.androidAppID, "1.5");
    EXPECT_EQ(p.iosAppID, "");
    EXPECT_TRUE(p.ADservingData.empty());
    EXPECT_EQ(p.DSPEndpoints, (std::vector<std::string>{"http://127.0.0.1:9/a", "3"}));
    EXPECT_EQ(run_.messages(), std::vector<std::string>{kVerifiedLine});
}

TEST_F(ClientVerificationTest, ADeeplyNestedReplyIsAFailureNamingTheLimit) {
    auto deepReply = kit_test::startServer([](devserver::Routes& routes) {
        routes.post(devserver::kVerifyClientPath, [](const devserver::Request&, devserver::Response& res) {
            res.set_content(
                R"({"success": true, "payload":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
                "application/json");
        });
    });
    run_.engine().extension<AdServiceAddress>().setBaseUrl(deepReply->baseUrl());
    run_.clearLines();
    ClientVerification v = withEarlierResults();
    v.VerifyClientAndGame("client-two", "game-two");
    EXPECT_FALSE(v.IsVerified);
    EXPECT_EQ(v.m_ORTBEndpoint, kEndpointBefore);
    const auto lines = run_.messages();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], std::string(kExceptionPrefix) + "ParseError: JSON nested deeper than 256 levels");
    EXPECT_EQ(lines[1], kCredentialsLine);
}

TEST_F(ClientVerificationTest, ALaterFailureKeepsTheEndpointOfTheLastVerificationThatGotOne) {
    ClientVerification v = verification();
    v.VerifyClientAndGame("client-two", "game-two");
    v.VerifyClientAndGame("client-empty", "game-empty");
    EXPECT_EQ(v.m_ORTBEndpoint, "http://127.0.0.1:9/first");
    EXPECT_FALSE(v.IsVerified);
    EXPECT_FALSE(Clientstat::IsVerified);
}

TEST_F(ClientVerificationTest, WithoutAnEngineItFailsWithoutCallingOut) {
    ClientVerification v = withEarlierResults();
    v.engine = nullptr;
    v.VerifyClientAndGame("client-two", "game-two");
    EXPECT_FALSE(v.IsVerified);
    EXPECT_FALSE(Clientstat::IsVerified);
    EXPECT_EQ(v.m_ORTBEndpoint, kEndpointBefore);
    EXPECT_TRUE(server_->requests().empty());
}

}  // namespace
