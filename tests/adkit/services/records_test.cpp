/*
 * Pins down how the SDK's record types turn into JSON and back. The write tests compare key lists
 * and exact text, so they catch a renamed, reordered or dropped key. The read tests feed
 * hand-written JSON through fromText and check both sides of the contract: unknown keys, nulls and
 * absent fields are tolerated, while a wrong type in a field that is read raises an error carrying
 * the path to it. A final round trip joins the two directions. The tests share no state, so they
 * can run in any order.
 */
#include "adkit/services/records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/json/json.hpp"

namespace {

namespace json = engine::json;
using namespace VorsaSdkScript;

// Returns the keys in the order items() yields them, so comparing the result with a list checks
// order as well as presence.
std::vector<std::string> keysOf(const json::Value& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Each record is written from its default state, so the lists also show that empty fields still
// appear as keys instead of being left out. Adding, removing or moving a field in a record means
// changing its list here too.
TEST(RecordsTest, WriteEveryFieldInDeclarationOrder) {
    struct OrderCase {
        const char* record;
        json::Value written;
        std::vector<std::string> keys;
    };
    // Only top-level keys are compared. The AdunitIDs object nested in Payload therefore counts as
    // one key there and has its own row for its inner keys.
    const std::vector<OrderCase> cases = {
        {"Payload",
         json::toJson(Payload{}),
         {"id",           "uuid",         "user_id",      "title",       "genres_id",
          "dev_stage_id", "platform",     "app_url",      "website_url", "app_publisher_name",
          "bundle_id",    "description",  "androidAppID", "iosAppID",    "ADservingData",
          "AdunitIDs",    "DSPEndpoints", "status",       "deleted_at",  "created_at",
          "updated_at"}},
        {"LocationInfo",
         json::toJson(LocationInfo{}),
         {"ip", "countryName", "countryCode", "regionCode", "regionName", "cityName", "zipCode", "isoCode",
          "postalCode", "latitude", "longitude", "metroCode", "areaCode", "timezone", "driver"}},
        {"AdunitIDs",
         json::toJson(AdunitIDs{}),
         {"Ratiox160x600", "Ratiox250x250", "Ratiox300x50", "Ratiox300x250", "Ratiox300x600", "Ratiox320x50",
          "Ratiox320x100", "Ratiox320x480", "Ratiox480x320", "Ratiox728x90", "Ratiox768x1024", "Ratiox1024x768",
          "Ratiox240x400"}},
        {"ClientVerificationStatus", json::toJson(ClientVerificationStatus{}), {"success", "payload"}},
        {"UserAgentApi", json::toJson(UserAgentApi{}), {"locationInfo", "agent"}},
        {"CredentialsManager", json::toJson(CredentialsManager{}), {"client_id", "game_id"}},
        {"adunitJsonClass", json::toJson(Api::adunitJsonClass{}), {"height", "width", "game_id"}},
        {"APIResponseJson", json::toJson(Api::APIResponseJson{}), {"success", "message", "payload", "code"}},
        {"UserAgentString", json::toJson(Display::UserAgentString{}), {"userAgentString"}},
    };
    for (const OrderCase& c : cases) {
        // The record name is added to a failure message, since the assertion itself would show
        // only two key lists.
        SCOPED_TRACE(c.record);
        EXPECT_EQ(keysOf(c.written), c.keys);
    }
}

// Compares whole strings, so whitespace between tokens or a change of key order fails the test.
TEST(RecordsTest, RequestBodiesAreCompactObjects) {
    EXPECT_EQ(json::toText(CredentialsManager{"client-1", "game-1"}), R"({"client_id":"client-1","game_id":"game-1"})");
    // The aggregate is filled by position with height first: 250 becomes the height and 300 the
    // width. Swapping the two fields in the record would still compile but would change this
    // output.
    EXPECT_EQ(json::toText(Api::adunitJsonClass{250, 300, "game-1"}),
              R"({"height":250,"width":300,"game_id":"game-1"})");
}

// One document mixes the tolerated irregularities: extra keys at three levels, keys out of
// declaration order, a null and many absent fields. None of them may disturb the fields that are
// present.
TEST(RecordsTest, ReadsLenientlyPassingOverUnknownKeysAndKeepingMissingFieldsEmpty) {
    const auto status = json::fromText<ClientVerificationStatus>(R"({
        "extra": {"deep": [1, 2]},
        "success": true,
        "payload": {
            "title": "Racer",
            "id": 7,
            "unknown": "passed over",
            "androidAppID": "android-app",
            "DSPEndpoints": ["http://127.0.0.1:9/a", "http://127.0.0.1:9/b"],
            "AdunitIDs": {"Ratiox300x250": "unit", "RatioxOther": "passed over"},
            "iosAppID": null
        }
    })");
    EXPECT_TRUE(status.success);
    EXPECT_EQ(status.payload.id, 7);
    EXPECT_EQ(status.payload.title, "Racer");
    EXPECT_EQ(status.payload.androidAppID, "android-app");
    // An explicit null for a string field reads as the empty string, the same result as a missing
    // key.
    EXPECT_EQ(status.payload.iosAppID, "");
    EXPECT_EQ(status.payload.DSPEndpoints, (std::vector<std::string>{"http://127.0.0.1:9/a", "http://127.0.0.1:9/b"}));
    EXPECT_EQ(status.payload.AdunitIDs.Ratiox300x250, "unit");
    EXPECT_EQ(status.payload.AdunitIDs.Ratiox728x90, "");
    // Fields absent from the text hold zero, an empty string or an empty list, so a caller can't
    // tell "missing" from "sent empty" for these types.
    EXPECT_EQ(status.payload.user_id, 0);
    EXPECT_EQ(status.payload.uuid, "");
    EXPECT_TRUE(status.payload.ADservingData.empty());

    // An empty object is still a valid record: every field is optional when reading, including the
    // nested payload.
    const auto empty = json::fromText<ClientVerificationStatus>("{}");
    EXPECT_FALSE(empty.success);
    EXPECT_TRUE(empty.payload.DSPEndpoints.empty());

    // The members of UserAgentApi are optionals, so unlike the payload strings they do keep
    // absence apart from an empty value.
    const auto agent = json::fromText<UserAgentApi>(
        R"({"agent": "Agent/1.0", "locationInfo": {"ip": "198.51.100.4", "cityName": "Berlin"}})");
    EXPECT_EQ(agent.agent, "Agent/1.0");
    ASSERT_TRUE(agent.locationInfo.has_value());
    EXPECT_EQ(agent.locationInfo->ip, "198.51.100.4");
    EXPECT_EQ(agent.locationInfo->cityName, "Berlin");

    // A null object and a missing key both leave the optional unset.
    const auto bare = json::fromText<UserAgentApi>(R"({"locationInfo": null})");
    EXPECT_FALSE(bare.agent.has_value());
    EXPECT_FALSE(bare.locationInfo.has_value());
}

// These fields are skipped whatever JSON they hold, so no value can raise an error or reach the
// record. Even a well-formed timestamp leaves created_at unset.
TEST(RecordsTest, AnyValueAndDateTimeFieldsAreNeverRead) {
    // Covers each kind of JSON value: strings, whole and fractional numbers, a boolean, an object,
    // an array and null.
    const std::vector<std::string> values = {
        R"("2024-01-01T00:00:00.000000Z")", R"("not a date")", "42",  "-1.5", "true",
        R"({"nested": [1, "x"]})",          "[1, 2, 3]",       "null"};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        const std::string payload =
            R"({"id": 3, "deleted_at": )" + value + R"(, "created_at": )" + value + R"(, "updated_at": )" + value + "}";
        const auto read = json::fromText<Payload>(payload);
        // The neighbouring id proves that the object was read, so the empty fields below are not
        // just the result of a skipped document.
        EXPECT_EQ(read.id, 3);
        EXPECT_TRUE(read.deleted_at.is_null());
        EXPECT_FALSE(read.created_at.has_value());
        EXPECT_FALSE(read.updated_at.has_value());

        const std::string location = R"({"ip": "10.0.0.1", "isoCode": )" + value + R"(, "postalCode": )" + value +
                                     R"(, "metroCode": )" + value + "}";
        const auto where = json::fromText<LocationInfo>(location);
        EXPECT_EQ(where.ip, "10.0.0.1");
        EXPECT_TRUE(where.isoCode.is_null());
        EXPECT_TRUE(where.postalCode.is_null());
        EXPECT_TRUE(where.metroCode.is_null());
    }
}

TEST(RecordsTest, AWrongTypeForADeclaredFieldRaisesNamingTheField) {
    struct WrongCase {
        std::string text;
        std::string path;
        // A plain function pointer lets one table mix record types. It works because the lambdas
        // below capture nothing; the returned bool only gives them a common signature and is
        // ignored.
        bool (*read)(const std::string&);
    };
    const auto status = [](const std::string& t) { return json::fromText<ClientVerificationStatus>(t).success; };
    const auto agent = [](const std::string& t) { return json::fromText<UserAgentApi>(t).agent.has_value(); };
    const auto units = [](const std::string& t) { return json::fromText<Api::APIResponseJson>(t).success; };
    // Numbers are not coerced: "7" is refused as an id, 3.5 as a code, and 3000000000 as an id
    // because it is beyond 2147483647, the largest signed 32-bit value.
    const std::vector<WrongCase> cases = {
        {R"({"success": "yes"})", "success", status},
        {R"({"payload": []})", "payload", status},
        {R"({"payload": {"id": "7"}})", "payload.id", status},
        {R"({"payload": {"id": 3000000000}})", "payload.id", status},
        {R"({"payload": {"title": 5}})", "payload.title", status},
        {R"({"payload": {"DSPEndpoints": "http://127.0.0.1:9/a"}})", "payload.DSPEndpoints", status},
        {R"({"payload": {"DSPEndpoints": ["http://127.0.0.1:9/a", 2]}})", "payload.DSPEndpoints[1]", status},
        {R"({"payload": {"AdunitIDs": {"Ratiox300x250": false}}})", "payload.AdunitIDs.Ratiox300x250", status},
        {R"({"agent": 5})", "agent", agent},
        {R"({"locationInfo": {"ip": 10}})", "locationInfo.ip", agent},
        {R"({"locationInfo": "Berlin"})", "locationInfo", agent},
        {R"({"code": 3.5})", "code", units},
        {R"({"payload": [1]})", "payload[0]", units},
    };
    for (const WrongCase& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            c.read(c.text);
            // Reached only when reading succeeded. ADD_FAILURE doesn't stop the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "no failure";
        } catch (const json::ReadError& e) {
            EXPECT_EQ(e.path(), c.path);
            // The path must also appear in the message text, so a log that prints only what()
            // still names the field.
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
    }
}

// Separates two failures: text that is not valid JSON raises ParseError, while valid JSON whose
// top level is not an object raises ReadError. A null is accepted inside a record but not in place
// of one.
TEST(RecordsTest, TextThatIsNoRecordRaises) {
    EXPECT_THROW(json::fromText<ClientVerificationStatus>(""), json::ParseError);
    EXPECT_THROW(json::fromText<ClientVerificationStatus>("<html>"), json::ParseError);
    EXPECT_THROW(json::fromText<ClientVerificationStatus>(R"({"success": tru)"), json::ParseError);
    EXPECT_THROW(json::fromText<ClientVerificationStatus>("null"), json::ReadError);
    EXPECT_THROW(json::fromText<ClientVerificationStatus>("[]"), json::ReadError);
}

// Sets a scalar, strings, lists and a nested object. The date fields stay at their defaults
// because reading never fills them, so a value there could not come back.
TEST(RecordsTest, AWrittenRecordReadsBackTheSame) {
    ClientVerificationStatus original;
    original.success = true;
    original.payload.id = 12;
    original.payload.title = "Circuit";
    original.payload.ADservingData = {"a", "b"};
    original.payload.AdunitIDs.Ratiox240x400 = "unit-240";
    original.payload.DSPEndpoints = {"http://127.0.0.1:9/bid"};
    original.payload.status = "active";
    const auto copy = json::fromText<ClientVerificationStatus>(json::toText(original));
    // Comparing the JSON forms covers every written field without needing an equality operator on
    // the records.
    EXPECT_EQ(json::toJson(copy), json::toJson(original));
}

}  // namespace
