#include "adkit/services/network_call.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/http/settings.hpp"
#include "kit_test_support.hpp"
#include "tools/devserver/dev_server.hpp"

namespace {

using kit_test::kNonAscii;
using kit_test::Verb;
using VorsaSdkScript::NetworkCall;

class NetworkCallTest : public testing::Test {
protected:
    NetworkCallTest() {
        server_ = kit_test::startServer([held = held_](devserver::Routes& routes) {
            const auto reply = [](int status, std::string body) {
                return [status, body](const devserver::Request&, devserver::Response& res) {
                    res.status = status;
                    res.set_content(body, "text/plain");
                };
            };
            routes.post("/reply", reply(200, "posted reply"));
            routes.get("/reply", reply(200, "got reply"));
            routes.get("/second", reply(200, "second reply"));
            routes.get("/empty", reply(200, ""));
            routes.get("/utf8", reply(200, kNonAscii));
            routes.get("/utf8-bom", reply(200, "\xEF\xBB\xBFwith mark"));
            routes.get("/utf16", reply(200, std::string("\xFF\xFEh\0i\0", 6)));
            routes.any("/missing", reply(404, "no such thing"));
            routes.any("/broken", reply(500, "server broke"));
            routes.get("/held", [held](const devserver::Request&, devserver::Response& res) {
                held->hold();
                res.set_content("too late", "text/plain");
            });
        });
    }
    ~NetworkCallTest() override { held_->release(); }

    std::string url(const std::string& path) const { return server_->baseUrl() + path; }

    std::shared_ptr<kit_test::HeldReplies> held_ = std::make_shared<kit_test::HeldReplies>();
    std::unique_ptr<devserver::DevServer> server_;
};

struct CallCase {
    const char* label;
    Verb verb;
    std::string path;  // appended to the server's base address, or a whole address when it has a scheme
    bool succeeds;
    std::string stored;  // the body kept on success
};

TEST_F(NetworkCallTest, KeepsTheReplyOnSuccessAndRaisesOtherwiseLeavingTheFieldsAsTheyWere) {
    const std::string deadServer = kit_test::unreachableBaseUrl();
    const std::vector<CallCase> cases = {
        {"POST 200", Verb::Post, "/reply", true, "posted reply"},
        {"POST 404", Verb::Post, "/missing", false, ""},
        {"POST 500", Verb::Post, "/broken", false, ""},
        {"POST unreachable port", Verb::Post, deadServer + "/reply", false, ""},
        {"POST malformed address", Verb::Post, "not an address", false, ""},
        {"GET 200", Verb::Get, "/reply", true, "got reply"},
        {"GET empty body", Verb::Get, "/empty", true, ""},
        {"GET 404", Verb::Get, "/missing", false, ""},
        {"GET 500", Verb::Get, "/broken", false, ""},
        {"GET unreachable port", Verb::Get, deadServer + "/reply", false, ""},
        {"GET file address", Verb::Get, "file:///etc/hostname", false, ""},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.label);
        NetworkCall net;
        net.POSTResponse = "earlier post";
        net.GETResponse = "earlier get";
        const std::string address = c.path.starts_with("/") ? url(c.path) : c.path;
        const auto call = [&] {
            if (c.verb == Verb::Post) {
                net.POSTCall(address, "{}");
            } else {
                net.GETCall(address);
            }
        };
        if (c.succeeds) {
            EXPECT_NO_THROW(call());
        } else {
            EXPECT_ANY_THROW(call());
        }
        const std::string expectedPost = c.succeeds && c.verb == Verb::Post ? c.stored : "earlier post";
        const std::string expectedGet = c.succeeds && c.verb == Verb::Get ? c.stored : "earlier get";
        EXPECT_EQ(net.POSTResponse, expectedPost);
        EXPECT_EQ(net.GETResponse, expectedGet);
    }
}

TEST_F(NetworkCallTest, AFailedCallOnAFreshHelperLeavesTheFieldsAbsent) {
    NetworkCall net;
    EXPECT_ANY_THROW(net.POSTCall(url("/missing"), "{}"));
    EXPECT_ANY_THROW(net.GETCall(url("/missing")));
    EXPECT_FALSE(net.POSTResponse.has_value());
    EXPECT_FALSE(net.GETResponse.has_value());
}

TEST_F(NetworkCallTest, PostSendsTheDataAsUtf8WithTheJsonContentType) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, ""},
        {std::string(), ""},
        {std::string("{\"game_id\":\"g-1\"}"), "{\"game_id\":\"g-1\"}"},
        {"{\"title\":\"" + kNonAscii + "\"}", "{\"title\":\"" + kNonAscii + "\"}"},
    };
    for (const auto& [data, sent] : cases) {
        SCOPED_TRACE(data.value_or("(absent)"));
        server_->clearRequests();
        NetworkCall net;
        net.POSTCall(url("/reply"), data);
        const auto requests = server_->requests();
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].contentType, "application/json");
        EXPECT_EQ(requests[0].body, sent);
    }
}

TEST_F(NetworkCallTest, GetSendsNoBodyAndNoContentType) {
    NetworkCall net;
    net.GETCall(url("/reply"));
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].contentType, "");
    EXPECT_EQ(requests[0].body, "");
}

TEST_F(NetworkCallTest, TwoGetsKeepTheSecondReply) {
    NetworkCall net;
    net.GETCall(url("/reply"));
    net.GETCall(url("/second"));
    EXPECT_EQ(net.GETResponse, "second reply");
    EXPECT_FALSE(net.POSTResponse.has_value());
}

TEST_F(NetworkCallTest, ReadsTheReplyAsUtf8UnlessAByteOrderMarkSaysOtherwise) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/utf8", kNonAscii},
        {"/utf8-bom", "with mark"},
        {"/utf16", "hi"},
    };
    for (const auto& [path, text] : cases) {
        SCOPED_TRACE(path);
        NetworkCall net;
        net.GETCall(url(path));
        EXPECT_EQ(net.GETResponse, text);
    }
}

TEST_F(NetworkCallTest, AServerThatNeverAnswersFailsAtTheClientsTimeOut) {
    NetworkCall net;
    EXPECT_EQ(net.settings.totalTimeout, std::chrono::seconds(30));
    net.settings.totalTimeout = std::chrono::milliseconds(200);
    net.GETResponse = "earlier get";
    EXPECT_ANY_THROW(net.GETCall(url("/held")));
    EXPECT_EQ(held_->seen(), 1);
    EXPECT_EQ(net.GETResponse, "earlier get");
}

TEST(VorsaLogTest, WritesNothing) {
    kit_test::EngineRun run;
    VorsaSdkScript::vorsaLog::LogMessage("message");
    VorsaSdkScript::vorsaLog::LogWarning("warning");
    VorsaSdkScript::vorsaLog::LogError("error");
    EXPECT_TRUE(run.lines().empty());
}

}  // namespace
