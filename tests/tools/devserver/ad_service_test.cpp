/*
 * Checks the ad service's three routes over HTTP: verification of a client and game, lookup of ad
 * units by size, and the report on the calling agent. A test hands a JSON configuration to the
 * fixture, which builds the service from it, starts a server and points a client at its port;
 * serve() therefore has to come before any request. Replies are parsed into ordered JSON, so the
 * order of keys is compared as well as the values. Error replies and the server's record of
 * requests are checked the same way.
 */
#include "tools/devserver/ad_service.hpp"
#include "tools/devserver/config_file.hpp"
#include "tools/devserver/dev_server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using devserver::ordered_json;

// The order matters: it is compared with the keys as they arrive. A field added to the record has
// to be entered here at its place.
const std::vector<std::string> kPayloadKeys = {
    "id",           "uuid",         "user_id",      "title",       "genres_id",
    "dev_stage_id", "platform",     "app_url",      "website_url", "app_publisher_name",
    "bundle_id",    "description",  "androidAppID", "iosAppID",    "ADservingData",
    "AdunitIDs",    "DSPEndpoints", "status",       "deleted_at",  "created_at",
    "updated_at"};

// In the order sent, which is not sorted by size: 240x400 comes last.
const std::vector<std::string> kAdunitIdKeys = {"Ratiox160x600", "Ratiox250x250", "Ratiox300x50",   "Ratiox300x250",
                                                "Ratiox300x600", "Ratiox320x50",  "Ratiox320x100",  "Ratiox320x480",
                                                "Ratiox480x320", "Ratiox728x90",  "Ratiox768x1024", "Ratiox1024x768",
                                                "Ratiox240x400"};

// All of these are sent even when the configuration sets only a few, so the list is compared
// whole.
const std::vector<std::string> kLocationInfoKeys = {
    "ip",         "countryName", "countryCode", "regionCode", "regionName", "cityName", "zipCode", "isoCode",
    "postalCode", "latitude",    "longitude",   "metroCode",  "areaCode",   "timezone", "driver"};

// Each client belongs to the game of the same number. game-1 has a filled record and four sizes,
// each showing another mix of given and derived fields. game-2 is refused with an ordinary status,
// and game-3 has a failing status without a verdict. The agent part sets three of the location
// fields, so the others show what an unset one looks like. Changing a value here means changing
// the replies expected below.
const char* const kAdServiceConfig = R"({
  "clients": [
    {"client_id": "client-1", "game_id": "game-1"},
    {"client_id": "client-2", "game_id": "game-2"},
    {"client_id": "client-3", "game_id": "game-3"}
  ],
  "games": {
    "game-1": {
      "verification": {
        "payload": {
          "id": 7,
          "title": "Racer",
          "bundle_id": "com.example.racer",
          "androidAppID": "android-app",
          "iosAppID": "ios-app",
          "AdunitIDs": {"Ratiox300x250": "unit-300x250"},
          "DSPEndpoints": ["http://127.0.0.1:9/bid", "http://127.0.0.1:9/bid-2"]
        }
      },
      "adUnits": {
        "300x250": {"payload": ["unit-a", "unit-b"]},
        "728x90": {"status": 404, "payload": ["programmatic"]},
        "320x50": {"payload": []},
        "160x600": {"status": 200, "success": false, "message": "custom", "payload": ["unit-c"], "code": 7}
      }
    },
    "game-2": {"verification": {"success": false, "payload": {"DSPEndpoints": ["http://127.0.0.1:9/bid"]}}},
    "game-3": {"verification": {"status": 500}}
  },
  "agentLookup": {
    "agent": "TestAgent/1.0",
    "locationInfo": {"ip": "198.51.100.4", "countryCode": "NL", "metroCode": 501}
  }
})";

// ordered_json keeps keys in the order they were parsed, so for a reply this is the order on the
// wire. An empty object gives an empty list.
std::vector<std::string> keysOf(const ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

// Holds one running server and the client connected to it.
class AdServiceTest : public ::testing::Test {
protected:
    // May be called again within a test: the assignment destroys the earlier server, and the
    // client is replaced too, because the new server has a port of its own. A faulty configuration
    // throws here, before anything listens.
    void serve(const std::string& config) {
        server_ = std::make_unique<devserver::DevServer>();
        server_->mount(
            std::make_unique<devserver::AdService>(devserver::AdServiceConfig::fromJson(ordered_json::parse(config))));
        server_->start();
        // Only after start() is the port known.
        client_ = std::make_unique<httplib::Client>(devserver::DevServer::kHost, server_->port());
    }

    // Sends the body untouched and labelled as JSON, even when it is not, which the tests of
    // malformed bodies rely on. The result is false if no reply came.
    httplib::Result post(const char* path, const std::string& body) {
        return client_->Post(path, body, "application/json");
    }

    // The keys go out in the order written here and without spaces; the request record test
    // compares that text exactly.
    httplib::Result verify(const std::string& clientId, const std::string& gameId) {
        return post(devserver::kVerifyClientPath, ordered_json{{"client_id", clientId}, {"game_id", gameId}}.dump());
    }

    // Takes width first but sends height first. The order on the wire is fixed by the request
    // record test, so swapping the pairs here would break it.
    httplib::Result adUnits(int width, int height, const std::string& gameId) {
        return post(devserver::kAdUnitIdsPath,
                    ordered_json{{"height", height}, {"width", width}, {"game_id", gameId}}.dump());
    }

    // Declared before the client, so the client is destroyed first and the server it talks to
    // outlives it.
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(AdServiceTest, VerificationAnswersThePublisherRecordInDeclaredOrder) {
    serve(kAdServiceConfig);
    const auto reply = verify("client-1", "game-1");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json");

    const auto body = ordered_json::parse(reply->body);
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"success", "payload"}));
    EXPECT_EQ(body["success"], true);
    const ordered_json& payload = body["payload"];
    // The configuration gives only some of these fields; the reply must carry the full record
    // regardless.
    EXPECT_EQ(keysOf(payload), kPayloadKeys);
    EXPECT_EQ(keysOf(payload["AdunitIDs"]), kAdunitIdKeys);

    EXPECT_EQ(payload["id"], 7);
    EXPECT_EQ(payload["title"], "Racer");
    EXPECT_EQ(payload["bundle_id"], "com.example.racer");
    EXPECT_EQ(payload["androidAppID"], "android-app");
    EXPECT_EQ(payload["iosAppID"], "ios-app");
    EXPECT_EQ(payload["DSPEndpoints"], ordered_json::parse(R"(["http://127.0.0.1:9/bid","http://127.0.0.1:9/bid-2"])"));
    EXPECT_EQ(payload["AdunitIDs"]["Ratiox300x250"], "unit-300x250");
    // A size with no unit configured keeps its key and has an empty text, where the one configured
    // above carries its id.
    EXPECT_EQ(payload["AdunitIDs"]["Ratiox728x90"], "");
    EXPECT_EQ(payload["uuid"], "");
    EXPECT_EQ(payload["user_id"], 0);
    EXPECT_EQ(payload["ADservingData"], ordered_json::array());
    // Null, unlike the other unset texts, which are empty.
    EXPECT_TRUE(payload["deleted_at"].is_null());
    // A UTC time to the second, with an optional fraction. Only the form is checked, so the values
    // themselves may differ from run to run.
    const std::regex isoTime(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?Z)");
    EXPECT_TRUE(std::regex_match(payload["created_at"].get<std::string>(), isoTime));
    EXPECT_TRUE(std::regex_match(payload["updated_at"].get<std::string>(), isoTime));
}

TEST_F(AdServiceTest, VerificationCarriesTheConfiguredVerdictAndStatus) {
    serve(kAdServiceConfig);
    const auto refused = verify("client-2", "game-2");
    ASSERT_TRUE(refused);
    // A refusal is told by the verdict in the body; the HTTP status stays 200 because the
    // configuration does not set another.
    EXPECT_EQ(refused->status, 200);
    const auto refusedBody = ordered_json::parse(refused->body);
    EXPECT_EQ(refusedBody["success"], false);
    // The payload is sent along with a refusal too, so a client must look at the verdict and not
    // at whether a payload is there.
    EXPECT_EQ(refusedBody["payload"]["DSPEndpoints"], ordered_json::parse(R"(["http://127.0.0.1:9/bid"])"));

    const auto failing = verify("client-3", "game-3");
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->status, 500);
    const auto failingBody = ordered_json::parse(failing->body);
    // The verdict of a verification does not follow the status: game-3 answers 500 and still says
    // true. The ad unit replies behave differently and derive it.
    EXPECT_EQ(failingBody["success"], true);
    EXPECT_EQ(keysOf(failingBody["payload"]), kPayloadKeys);
    EXPECT_EQ(failingBody["payload"]["DSPEndpoints"], ordered_json::array());
}

TEST_F(AdServiceTest, UnknownCredentialsAre401) {
    serve(kAdServiceConfig);
    // The service looks for the pair, so two ids that exist separately are not enough.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"client-1", "game-2"},  // both known, but not as a pair
        {"nobody", "game-1"},
        {"client-1", "no-game"},
        {"", ""},
    };
    for (const auto& [clientId, gameId] : cases) {
        // Names the pair in any failure below, since the loop reuses the same lines for every row.
        SCOPED_TRACE(clientId + "/" + gameId);
        const auto reply = verify(clientId, gameId);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 401);
        // One message for all the rows: the reply does not tell which of the two ids was wrong.
        EXPECT_EQ(ordered_json::parse(reply->body),
                  (ordered_json{{"success", false}, {"message", "Unknown client_id or game_id"}}));
    }
}

TEST_F(AdServiceTest, MalformedBodiesAre400) {
    serve(kAdServiceConfig);
    // The message is the start of the expected text, not necessarily the whole of it.
    struct Case {
        const char* path;
        std::string body;
        std::string message;
    };
    // From bodies that do not parse, through one that parses to an array, to objects with a key
    // missing or of the wrong type. A number in quotes is not converted and 300.5 is not rounded.
    // 4294967546 is 2^32 + 250, so cutting it to 32 bits would give a plausible 250; it must be
    // refused instead. The last row holds bytes that are not valid UTF-8.
    const std::vector<Case> cases = {
        {devserver::kVerifyClientPath, "", "request body is not valid JSON"},
        {devserver::kVerifyClientPath, "client_id=client-1", "request body is not valid JSON"},
        {devserver::kVerifyClientPath, R"({"client_id": "client-1",)", "request body is not valid JSON"},
        {devserver::kVerifyClientPath, R"(["client-1", "game-1"])", "request body must be a JSON object, not array"},
        {devserver::kVerifyClientPath, R"({"game_id": "game-1"})", "request body lacks \"client_id\""},
        {devserver::kVerifyClientPath, R"({"client_id": 1, "game_id": "game-1"})", "\"client_id\" must be a string"},
        {devserver::kAdUnitIdsPath, R"({"width": 300, "game_id": "game-1"})", "request body lacks \"height\""},
        {devserver::kAdUnitIdsPath, R"({"height": "250", "width": 300, "game_id": "game-1"})",
         "\"height\" must be a 32-bit integer"},
        {devserver::kAdUnitIdsPath, R"({"height": 250, "width": 300.5, "game_id": "game-1"})",
         "\"width\" must be a 32-bit integer"},
        {devserver::kAdUnitIdsPath, R"({"height": 4294967546, "width": 300, "game_id": "game-1"})",
         "\"height\" must be a 32-bit integer"},
        {devserver::kAdUnitIdsPath, R"({"height": 250, "width": 300})", "request body lacks \"game_id\""},
        {devserver::kAdUnitIdsPath, "\xff\xfe", "request body is not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto reply = post(c.path, c.body);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400);
        const auto body = ordered_json::parse(reply->body);
        EXPECT_EQ(keysOf(body), (std::vector<std::string>{"success", "message"}));
        EXPECT_EQ(body["success"], false);
        // Compared as a prefix, because the parser's own detail follows when the body is not JSON.
        EXPECT_EQ(body["message"].get<std::string>().rfind(c.message, 0), 0u) << body["message"];
    }
    // A good request after all the bad ones shows that the service still answers.
    const auto stillServing = verify("client-1", "game-1");
    ASSERT_TRUE(stillServing);
    EXPECT_EQ(stillServing->status, 200);
}

TEST_F(AdServiceTest, AdUnitLookupAnswersBySize) {
    serve(kAdServiceConfig);
    // The status is that of HTTP and is held apart from the code inside the reply, as the two can
    // differ.
    struct Case {
        int width;
        int height;
        std::string gameId;
        int status;
        ordered_json reply;
    };
    // The first four rows are the configured sizes. 728x90 is a 404 that still carries its
    // payload, 320x50 is found although its payload is empty, and 160x600 shows that given fields
    // win over derived ones: status 200 with a false verdict and code 7. The other three have no
    // entry: 250x300 would match 300x250 if width and height were mixed up, game-2 has no sizes,
    // and the last game does not exist. Their message names the game and the size asked for.
    const std::vector<Case> cases = {
        {300, 250, "game-1", 200, ordered_json::parse(R"({"success":true,"message":"Ad unit ids found",
            "payload":["unit-a","unit-b"],"code":200})")},
        {728, 90, "game-1", 404, ordered_json::parse(R"({"success":false,"message":"No ad unit ids found",
            "payload":["programmatic"],"code":404})")},
        {320, 50, "game-1", 200, ordered_json::parse(R"({"success":true,"message":"Ad unit ids found",
            "payload":[],"code":200})")},
        {160, 600, "game-1", 200, ordered_json::parse(R"({"success":false,"message":"custom",
            "payload":["unit-c"],"code":7})")},
        {250, 300, "game-1", 404, ordered_json::parse(R"({"success":false,
            "message":"No ad unit ids for game_id \"game-1\" at 250x300","payload":[],"code":404})")},
        {300, 250, "game-2", 404, ordered_json::parse(R"({"success":false,
            "message":"No ad unit ids for game_id \"game-2\" at 300x250","payload":[],"code":404})")},
        {300, 250, "no-game", 404, ordered_json::parse(R"({"success":false,
            "message":"No ad unit ids for game_id \"no-game\" at 300x250","payload":[],"code":404})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.gameId);
        const auto reply = adUnits(c.width, c.height, c.gameId);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        const auto body = ordered_json::parse(reply->body);
        // The order of the four keys is the same for configured and unconfigured sizes.
        EXPECT_EQ(keysOf(body), (std::vector<std::string>{"success", "message", "payload", "code"}));
        EXPECT_EQ(body, c.reply);
    }
}

TEST_F(AdServiceTest, AgentLookupReportsTheConfiguredAgentAndAddress) {
    serve(kAdServiceConfig);
    const auto reply = client_->Get(devserver::kAgentInfoPath);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    const auto body = ordered_json::parse(reply->body);
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"locationInfo", "agent"}));
    // Three fields are configured, yet all of them are sent.
    EXPECT_EQ(keysOf(body["locationInfo"]), kLocationInfoKeys);
    EXPECT_EQ(body["agent"], "TestAgent/1.0");
    EXPECT_EQ(body["locationInfo"]["ip"], "198.51.100.4");
    EXPECT_EQ(body["locationInfo"]["countryCode"], "NL");
    // Stays a number, as it was written in the configuration.
    EXPECT_EQ(body["locationInfo"]["metroCode"], 501);
    // An unset location field is null, not an empty text as in the verification record.
    EXPECT_TRUE(body["locationInfo"]["countryName"].is_null());
    EXPECT_TRUE(body["locationInfo"]["driver"].is_null());
}

TEST_F(AdServiceTest, AgentLookupVariants) {
    // Only the agentLookup part varies; clients and games are left out, which the configuration
    // allows.
    struct Case {
        std::string agentLookup;
        int status;
        std::vector<std::string> keys;
    };
    // Leaving a part out and setting it to null are different things. The 503 row names neither
    // part and gets both by default, while null takes the key out of the reply. With both null the
    // body is an empty object, and the status is still the configured one.
    const std::vector<Case> cases = {
        {R"({"status": 503})", 503, {"locationInfo", "agent"}},
        {R"({"agent": null})", 200, {"locationInfo"}},
        {R"({"locationInfo": null})", 200, {"agent"}},
        {R"({"status": 404, "locationInfo": null, "agent": null})", 404, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agentLookup);
        // A new server for each row, since the configuration is fixed when the service is built.
        serve(R"({"agentLookup": )" + c.agentLookup + "}");
        const auto reply = client_->Get(devserver::kAgentInfoPath);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        const auto body = ordered_json::parse(reply->body);
        EXPECT_EQ(keysOf(body), c.keys);
        // Where the location is sent, it comes from the defaults, as no row configures it.
        if (body.contains("locationInfo")) {
            EXPECT_EQ(body["locationInfo"]["ip"], "127.0.0.1");
        }
    }
}

TEST_F(AdServiceTest, RecordsEveryRequest) {
    serve(kAdServiceConfig);
    ASSERT_TRUE(verify("client-1", "game-1"));
    ASSERT_TRUE(adUnits(300, 250, "game-1"));
    // Refused with 400, but it must still appear in the record.
    ASSERT_TRUE(post(devserver::kAdUnitIdsPath, "not json"));
    ASSERT_TRUE(client_->Get(devserver::kAgentInfoPath));

    const auto requests = server_->requests();
    // Four requests were sent, so a missing or doubled record shows before the entries are
    // indexed.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, devserver::kVerifyClientPath);
    // The body is kept as the text received, so this is the exact output of dump() with its key
    // order.
    EXPECT_EQ(requests[0].body, R"({"client_id":"client-1","game_id":"game-1"})");
    EXPECT_EQ(requests[0].contentType, "application/json");
    EXPECT_EQ(requests[1].path, devserver::kAdUnitIdsPath);
    // Height comes before width here because the fixture writes it so.
    EXPECT_EQ(requests[1].body, R"({"height":250,"width":300,"game_id":"game-1"})");
    EXPECT_EQ(requests[2].body, "not json");
    EXPECT_EQ(requests[3].method, "GET");
    EXPECT_EQ(requests[3].path, devserver::kAgentInfoPath);
    // A GET has no body, and the record holds an empty text for it.
    EXPECT_EQ(requests[3].body, "");

    EXPECT_EQ(server_->count(devserver::kVerifyClientPath), 1u);
    // Two, because the malformed request counts along with the good one. The three counts add up
    // to the four records.
    EXPECT_EQ(server_->count(devserver::kAdUnitIdsPath), 2u);
    EXPECT_EQ(server_->count(devserver::kAgentInfoPath), 1u);
}

TEST_F(AdServiceTest, ExampleConfigurationServesEveryRoute) {
    // Loaded through the same path as a real configuration, so this covers the file, the parsing
    // and the routes together.
    const ordered_json file = devserver::loadConfigFile(DEVSERVER_EXAMPLE_CONFIG);
    // serve() takes text, so the part is written out and parsed again; the key order survives
    // because both sides use ordered JSON.
    serve(file.at("adService").dump());

    // The client and game named in the example file; renaming them there breaks this test.
    const auto verified = verify("demo-client", "demo-game");
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified->status, 200);
    const auto record = ordered_json::parse(verified->body);
    EXPECT_EQ(record["success"], true);
    EXPECT_EQ(keysOf(record["payload"]), kPayloadKeys);
    EXPECT_FALSE(record["payload"]["DSPEndpoints"].empty());

    const auto native = adUnits(300, 250, "demo-game");
    ASSERT_TRUE(native);
    EXPECT_EQ(native->status, 200);
    EXPECT_EQ(ordered_json::parse(native->body)["payload"].size(), 1u);

    // Every billboard size of the two circuits has an entry: native (200) or programmatic.
    struct Size {
        // The size asked for and the HTTP status it must give.
        int width, height, status;
    };
    // Seven sizes answer 404 and five answer 200. 300x250 is missing from the list because it was
    // asked for just above.
    for (const Size& size : {Size{728, 90, 404}, Size{320, 50, 404}, Size{300, 50, 404}, Size{320, 100, 404},
                             Size{160, 600, 404}, Size{1024, 768, 404}, Size{240, 400, 404}, Size{250, 250, 200},
                             Size{480, 320, 200}, Size{300, 600, 200}, Size{320, 480, 200}, Size{768, 1024, 200}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const auto reply = adUnits(size.width, size.height, "demo-game");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, size.status);
        // Holds for the 404 rows as well: a programmatic size is configured and has one payload
        // entry despite its status.
        EXPECT_EQ(ordered_json::parse(reply->body)["payload"].size(), 1u);
    }

    // A size without an entry also gives 404. The empty payload below is what tells it from a
    // programmatic size, whose payload has one entry.
    const auto unconfigured = adUnits(120, 600, "demo-game");
    ASSERT_TRUE(unconfigured);
    EXPECT_EQ(unconfigured->status, 404);
    EXPECT_TRUE(ordered_json::parse(unconfigured->body)["payload"].empty());

    const auto agent = client_->Get(devserver::kAgentInfoPath);
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->status, 200);
    // The example must give the full set of location keys, whichever of them it sets itself.
    EXPECT_EQ(keysOf(ordered_json::parse(agent->body)["locationInfo"]), kLocationInfoKeys);
}

}  // namespace
