#include <gtest/gtest.h>

#include <string>

#include "adkit/services/ad_service.hpp"
#include "adkit/services/client_verification.hpp"
#include "kit_test_support.hpp"
#include "tools/devserver/ad_service.hpp"

namespace {

using VorsaSdkScript::AdServiceAddress;
using VorsaSdkScript::userAgentDataClass;

// The service address is stored on the engine, so it must be set before an accessor is called, and
// every data object given this engine uses it.
class UserAgentTest : public testing::Test {
protected:
    // Serves the agent lookup from the "agentLookup" section given as JSON text.
    void serve(const std::string& agentLookup) {
        server_ = kit_test::startAdService(R"({"agentLookup": )" + agentLookup + "}");
        // Calling serve again replaces the server and redirects the engine, so the lookup count
        // starts over from zero.
        run_.engine().extension<AdServiceAddress>().setBaseUrl(server_->baseUrl());
    }
    std::size_t lookups() const { return server_->count(devserver::kAgentInfoPath); }

    kit_test::EngineRun run_;
    std::unique_ptr<devserver::DevServer> server_;
};

const char* const kFullReply =
    R"({"agent": "TestAgent/1.0", "locationInfo": {"ip": "198.51.100.4", "cityName": "Berlin"}})";

// Whichever accessor comes first triggers the lookup and fills both values; the three calls after
// it are answered from the cache.
TEST_F(UserAgentTest, OneLookupServesBothAccessorsInEitherOrder) {
    serve(kFullReply);
    for (bool agentFirst : {true, false}) {
        SCOPED_TRACE(agentFirst ? "agent first" : "address first");
        // Both rounds use the same server, so the first round's request must be cleared for the
        // count of 1 to hold again.
        server_->clearRequests();
        userAgentDataClass data;
        data.engine = &run_.engine();
        if (agentFirst) {
            EXPECT_EQ(data._userAgent(), "TestAgent/1.0");
            EXPECT_EQ(data._ipAddress(), "198.51.100.4");
        } else {
            EXPECT_EQ(data._ipAddress(), "198.51.100.4");
            EXPECT_EQ(data._userAgent(), "TestAgent/1.0");
        }
        EXPECT_EQ(data._userAgent(), "TestAgent/1.0");
        EXPECT_EQ(data._ipAddress(), "198.51.100.4");
        EXPECT_EQ(lookups(), 1U);
        const auto requests = server_->requests();
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(requests[0].method, "GET");
    }
}

// The cache belongs to the object, not to the engine: two objects on one engine cost two lookups.
TEST_F(UserAgentTest, ANewObjectLooksUpAgain) {
    serve(kFullReply);
    userAgentDataClass first;
    first.engine = &run_.engine();
    userAgentDataClass second;
    second.engine = &run_.engine();
    EXPECT_EQ(first._userAgent(), "TestAgent/1.0");
    EXPECT_EQ(second._userAgent(), "TestAgent/1.0");
    EXPECT_EQ(lookups(), 2U);
}

// A null agent becomes a single space, not an empty string. That space counts as cached, so the
// address call needs no second request.
TEST_F(UserAgentTest, AMissingAgentGivesASingleSpace) {
    serve(R"({"agent": null, "locationInfo": {"ip": "198.51.100.4"}})");
    userAgentDataClass data;
    data.engine = &run_.engine();
    EXPECT_EQ(data._userAgent(), " ");
    EXPECT_EQ(data._ipAddress(), "198.51.100.4");
    EXPECT_EQ(lookups(), 1U);
}

// The agent is stored before the missing address raises. A null ip and a null locationInfo behave
// alike.
TEST_F(UserAgentTest, AMissingAddressRaisesWithTheAgentAlreadyCached) {
    for (const char* reply : {R"({"agent": "TestAgent/1.0", "locationInfo": {"ip": null}})",
                              R"({"agent": "TestAgent/1.0", "locationInfo": null})"}) {
        SCOPED_TRACE(reply);
        serve(reply);
        userAgentDataClass data;
        data.engine = &run_.engine();
        EXPECT_ANY_THROW(data._ipAddress());
        EXPECT_EQ(lookups(), 1U);
        EXPECT_EQ(data._userAgent(), "TestAgent/1.0");
        EXPECT_EQ(lookups(), 1U);
        // The address was never stored, so asking for it again repeats the lookup and raises
        // again, taking the count from 1 to 2.
        EXPECT_ANY_THROW(data._ipAddress());
        EXPECT_EQ(lookups(), 2U);
    }
}

// The first call raises although the agent itself was in the reply, because the same lookup also
// handles the address. The second call finds the cached agent and succeeds without another
// request.
TEST_F(UserAgentTest, AnAgentAccessorReportsAMissingAddressToo) {
    serve(R"({"agent": "TestAgent/1.0", "locationInfo": null})");
    userAgentDataClass data;
    data.engine = &run_.engine();
    EXPECT_ANY_THROW(data._userAgent());
    EXPECT_EQ(data._userAgent(), "TestAgent/1.0");
    EXPECT_EQ(lookups(), 1U);
}

TEST_F(UserAgentTest, AReplyThatParsesToNoRecordCachesASpaceAndRaises) {
    for (const char* body : {"null", ""}) {
        const auto noRecord = kit_test::startServer([body](devserver::Routes& routes) {
            routes.get(devserver::kAgentInfoPath, [body](const devserver::Request&, devserver::Response& res) {
                res.set_content(body, "application/json");
            });
        });
        run_.engine().extension<AdServiceAddress>().setBaseUrl(noRecord->baseUrl());
        userAgentDataClass data;
        data.engine = &run_.engine();
        EXPECT_ANY_THROW(data._userAgent()) << '"' << body << '"';
        EXPECT_EQ(data._userAgent(), " ") << '"' << body << '"';
        EXPECT_EQ(noRecord->count(devserver::kAgentInfoPath), 1U) << '"' << body << '"';
        EXPECT_ANY_THROW(data._ipAddress());
        EXPECT_EQ(noRecord->count(devserver::kAgentInfoPath), 2U) << '"' << body << '"';
    }
}

// A geolocation service sends its coordinates as numbers; the address is read all the same.
TEST_F(UserAgentTest, FieldsOfAnotherTypeAreReadLeniently) {
    struct Case {
        const char* body;
        const char* agent;
        const char* address;
    };
    for (const Case& c : {
             Case{R"({"agent": "TestAgent/1.0", "locationInfo": {"ip": "198.51.100.4", "latitude": 52.52,
                      "longitude": 13.405, "zipCode": 10115, "metroCode": 0, "timezone": {"id": "Europe/Berlin"}}})",
                  "TestAgent/1.0", "198.51.100.4"},
             Case{R"({"agent": 7, "locationInfo": {"ip": 2130706433}})", "7", "2130706433"},
             Case{R"({"agent": ["TestAgent/1.0"], "locationInfo": {"ip": "198.51.100.4"}})", " ", "198.51.100.4"},
         }) {
        SCOPED_TRACE(c.body);
        const std::string body = c.body;
        const auto scripted = kit_test::startServer([body](devserver::Routes& routes) {
            routes.get(devserver::kAgentInfoPath, [body](const devserver::Request&, devserver::Response& res) {
                res.set_content(body, "application/json");
            });
        });
        run_.engine().extension<AdServiceAddress>().setBaseUrl(scripted->baseUrl());
        userAgentDataClass data;
        data.engine = &run_.engine();
        EXPECT_EQ(data._ipAddress(), c.address);
        EXPECT_EQ(data._userAgent(), c.agent);
        EXPECT_EQ(scripted->count(devserver::kAgentInfoPath), 1U);
    }
}

TEST_F(UserAgentTest, ALocationThatIsNoObjectIsAMissingAddress) {
    const auto scripted = kit_test::startServer([](devserver::Routes& routes) {
        routes.get(devserver::kAgentInfoPath, [](const devserver::Request&, devserver::Response& res) {
            res.set_content(R"({"agent": "TestAgent/1.0", "locationInfo": "198.51.100.4"})", "application/json");
        });
    });
    run_.engine().extension<AdServiceAddress>().setBaseUrl(scripted->baseUrl());
    userAgentDataClass data;
    data.engine = &run_.engine();
    EXPECT_ANY_THROW(data._ipAddress());
    EXPECT_EQ(data._userAgent(), "TestAgent/1.0");
}

TEST_F(UserAgentTest, AReplyThatIsNotJsonRaisesAndCachesNothing) {
    const auto htmlReply = kit_test::startServer([](devserver::Routes& routes) {
        routes.get(devserver::kAgentInfoPath, [](const devserver::Request&, devserver::Response& res) {
            res.set_content("<html></html>", "text/html");
        });
    });
    run_.engine().extension<AdServiceAddress>().setBaseUrl(htmlReply->baseUrl());
    userAgentDataClass data;
    data.engine = &run_.engine();
    EXPECT_ANY_THROW(data._userAgent());
    EXPECT_ANY_THROW(data._userAgent());
    EXPECT_EQ(htmlReply->count(devserver::kAgentInfoPath), 2U);
}

TEST_F(UserAgentTest, ADeeplyNestedReplyRaisesTheNestingLimit) {
    const auto deepReply = kit_test::startServer([](devserver::Routes& routes) {
        routes.get(devserver::kAgentInfoPath, [](const devserver::Request&, devserver::Response& res) {
            res.set_content(R"({"agent":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
                            "application/json");
        });
    });
    run_.engine().extension<AdServiceAddress>().setBaseUrl(deepReply->baseUrl());
    userAgentDataClass data;
    data.engine = &run_.engine();
    try {
        data._userAgent();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "JSON nested deeper than 256 levels");
    }
}

// The reply carries a complete record, but status 500 makes the lookup fail and its body is not
// used. Nothing is cached, so three accessor calls make three requests.
TEST_F(UserAgentTest, AFailedLookupRaisesAndCachesNothing) {
    serve(R"({"status": 500, "agent": "TestAgent/1.0", "locationInfo": {"ip": "198.51.100.4"}})");
    userAgentDataClass data;
    data.engine = &run_.engine();
    EXPECT_ANY_THROW(data._userAgent());
    EXPECT_ANY_THROW(data._userAgent());
    EXPECT_ANY_THROW(data._ipAddress());
    EXPECT_EQ(lookups(), 3U);

    // A server that can't be reached raises in the same way. A new object is used, so both
    // accessors start with an empty cache.
    run_.engine().extension<AdServiceAddress>().setBaseUrl(kit_test::unreachableBaseUrl());
    userAgentDataClass offline;
    offline.engine = &run_.engine();
    EXPECT_ANY_THROW(offline._userAgent());
    EXPECT_ANY_THROW(offline._ipAddress());
}

}  // namespace
