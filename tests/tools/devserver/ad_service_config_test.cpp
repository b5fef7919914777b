/*
 * Checks how the ad service's settings are read: from a file to JSON through loadConfigFile, then
 * from JSON to typed fields through AdServiceConfig::fromJson. Either step reports trouble as a
 * ConfigError, and the tests compare its text, so the wording and the path inside it are part of
 * the contract. The later tests cover the other side: what is filled in when a setting is left
 * out, what is derived from a status, and that the example configuration passes both steps.
 */
#include "tools/devserver/ad_service_config.hpp"
#include "tools/devserver/config_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config_error_of.hpp"

namespace {

using devserver::AdServiceConfig;
using devserver::ConfigError;
using devserver::ordered_json;
using devservertest::configErrorOf;

// A file in the test's temporary folder, removed again at the end of the test.
class TemporaryFile {
public:
    // The running test's name goes into the file name, so tests in one run do not overwrite each
    // other's file. It must be made inside a test: outside one current_test_info() is null. Two of
    // these in one test would share a path.
    explicit TemporaryFile(const std::string& content)
        : path_(
              std::filesystem::temp_directory_path() /
              ("devserver-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json")) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the content is on disk before the test reads it.
        std::ofstream(path_) << content;
    }
    // Runs on an early return from FAIL or ASSERT as well. Removing a file that is already gone is
    // no error.
    ~TemporaryFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(AdServiceConfig, MissingFileIsAClearError) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "devserver-no-such-config.json";
    try {
        devserver::loadConfigFile(path);
        // Stops the test if loading succeeded; without it a missing exception would pass
        // unnoticed.
        FAIL() << "no error";
    } catch (const ConfigError& error) {
        EXPECT_EQ(std::string(error.what()), "config: cannot open " + path.string());
    }
}

TEST(AdServiceConfig, FileThatIsNotJsonIsAClearError) {
    // The stray comma stands in the third line of the text, which is the line the message has to
    // name.
    const TemporaryFile file("{\n  \"adService\": {\n    \"clients\": [,]\n  }\n}\n");
    try {
        devserver::loadConfigFile(file.path());
        FAIL() << "no error";
    } catch (const ConfigError& error) {
        const std::string message = error.what();
        // rfind with position 0 matches only at the very start, so this is a prefix test. What
        // follows the prefix is the parser's own wording and is not fixed here, apart from the
        // line number.
        EXPECT_EQ(message.rfind("config: " + file.path().string() + " is not valid JSON: ", 0), 0u) << message;
        EXPECT_NE(message.find("line 3"), std::string::npos) << message;
    }
}

TEST(AdServiceConfig, DeeplyNestedFileIsAClearError) {
    // The object and its arrays go far past the 256 levels allowed. The file loader keeps the same
    // limit as the parser of request bodies.
    const TemporaryFile file(R"({"adService": )" + std::string(100000, '[') + std::string(100000, ']') + "}");
    try {
        devserver::loadConfigFile(file.path());
        FAIL() << "no error";
    } catch (const ConfigError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "config: " + file.path().string() + " is not valid JSON: JSON nested deeper than 256 levels");
    }
}

TEST(AdServiceConfig, WrongKeysAndValuesNameTheirPath) {
    // One faulty configuration and the whole message it must give.
    struct Case {
        // The value of the adService key alone, which is why the messages begin with "adService"
        // although the text never contains it.
        std::string config;
        std::string message;
    };
    // The rows go down the tree from the top: wrong types, unknown keys, a missing key, a client
    // naming an undefined game, and values out of range. Array elements appear in the path by
    // index, as in clients[0]. An unknown key gets the list of known ones, which catches slips
    // such as "titel". A wrong number is quoted in the message, a wrong string is named by type
    // only. 3000000000 is whole but above 2147483647, so it is refused rather than wrapped.
    // "0300x250" is refused for its leading zero, so a size has one spelling.
    const std::vector<Case> cases = {
        {R"([])", "config: adService expected object, got array"},
        {R"({"client": []})", "config: adService.client is not a known key (known: clients, games, agentLookup)"},
        {R"({"clients": {}})", "config: adService.clients expected array, got object"},
        {R"({"clients": [{"client_id": "c", "game_id": "ghost"}]})",
         "config: adService.clients[0] names game \"ghost\", which adService.games lacks"},
        {R"({"clients": [{"client_id": "c"}]})", "config: adService.clients[0].game_id is missing"},
        {R"({"clients": [{"client_id": 1, "game_id": "g"}], "games": {"g": {}}})",
         "config: adService.clients[0].client_id expected string, got number 1"},
        {R"({"games": {"g": {"verification": {"status": 42}}}})",
         "config: adService.games.g.verification.status must be an HTTP status from 100 to 599, not 42"},
        {R"({"games": {"g": {"verification": {"success": "yes"}}}})",
         "config: adService.games.g.verification.success expected boolean, got string"},
        {R"({"games": {"g": {"verification": {"payload": {"titel": "Racer"}}}}})",
         "config: adService.games.g.verification.payload.titel is not a known key (known: id, uuid, user_id, title, "
         "genres_id, dev_stage_id, platform, app_url, website_url, app_publisher_name, bundle_id, description, "
         "androidAppID, iosAppID, ADservingData, AdunitIDs, DSPEndpoints, status, deleted_at, created_at, updated_at)"},
        {R"({"games": {"g": {"verification": {"payload": {"id": "7"}}}}})",
         "config: adService.games.g.verification.payload.id expected a 32-bit signed integer, got string"},
        {R"({"games": {"g": {"verification": {"payload": {"id": 3000000000}}}}})",
         "config: adService.games.g.verification.payload.id 3000000000 is out of range for a 32-bit signed integer"},
        {R"({"games": {"g": {"verification": {"payload": {"DSPEndpoints": ["a", 1]}}}}})",
         "config: adService.games.g.verification.payload.DSPEndpoints[1] expected string, got number 1"},
        {R"({"games": {"g": {"verification": {"payload": {"AdunitIDs": {"Ratiox1x1": "u"}}}}}})",
         "config: adService.games.g.verification.payload.AdunitIDs.Ratiox1x1 is not a known key (known: Ratiox160x600, "
         "Ratiox250x250, Ratiox300x50, Ratiox300x250, Ratiox300x600, Ratiox320x50, Ratiox320x100, Ratiox320x480, "
         "Ratiox480x320, Ratiox728x90, Ratiox768x1024, Ratiox1024x768, Ratiox240x400)"},
        {R"({"games": {"g": {"adUnits": {"300 x 250": {}}}}})",
         "config: adService.games.g.adUnits.300 x 250 is not a size of the form WIDTHxHEIGHT (for example 300x250)"},
        {R"({"games": {"g": {"adUnits": {"0300x250": {}}}}})",
         "config: adService.games.g.adUnits.0300x250 is not a size of the form WIDTHxHEIGHT (for example 300x250)"},
        {R"({"games": {"g": {"adUnits": {"300x250": {"payload": "unit"}}}}})",
         "config: adService.games.g.adUnits.300x250.payload expected array, got string"},
        {R"({"games": {"g": {"adUnits": {"300x250": {"ids": []}}}}})",
         "config: adService.games.g.adUnits.300x250.ids is not a known key (known: status, success, message, payload, "
         "code)"},
        {R"({"agentLookup": {"agent": 5}})", "config: adService.agentLookup.agent expected string, got number 5"},
        {R"({"agentLookup": {"locationInfo": {"ip": 5}}})",
         "config: adService.agentLookup.locationInfo.ip expected string, got number 5"},
        {R"({"agentLookup": {"locationInfo": {"city": "Berlin"}}})",
         "config: adService.agentLookup.locationInfo.city is not a known key (known: ip, countryName, countryCode, "
         "regionCode, regionName, cityName, zipCode, isoCode, postalCode, latitude, longitude, metroCode, areaCode, "
         "timezone, driver)"},
    };
    for (const Case& c : cases) {
        // EXPECT lets the remaining rows run after a mismatch, and the configuration printed with
        // it tells which row it was.
        EXPECT_EQ(configErrorOf<AdServiceConfig>(c.config), c.message) << c.config;
    }
}

TEST(AdServiceConfig, DefaultsFillWhatIsLeftOut) {
    // About the least that can be written with a client in it: the client needs both ids, and the
    // game it names must exist, though that game may be empty.
    const AdServiceConfig config = AdServiceConfig::fromJson(
        ordered_json::parse(R"({"clients": [{"client_id": "c", "game_id": "g"}], "games": {"g": {}}})"));
    ASSERT_EQ(config.clients.size(), 1u);
    EXPECT_EQ(config.clients[0].client_id, "c");
    EXPECT_EQ(config.clients[0].game_id, "g");

    const devserver::GameConfig& game = config.games.at("g");
    EXPECT_EQ(game.verification.status, 200);
    EXPECT_TRUE(game.verification.success);
    // The payload is complete even when nothing was configured, each field holding an empty value
    // of its own type: 0, an empty text or an empty array.
    EXPECT_EQ(game.verification.payload["id"], 0);
    EXPECT_EQ(game.verification.payload["title"], "");
    EXPECT_EQ(game.verification.payload["DSPEndpoints"], ordered_json::array());
    // Thirteen is the number of known ad unit keys, the same ones listed in the unknown-key
    // message above.
    EXPECT_EQ(game.verification.payload["AdunitIDs"].size(), 13u);
    EXPECT_TRUE(game.adUnits.empty());

    // agentLookup is absent from the input altogether, so all of it comes from defaults.
    EXPECT_EQ(config.agentLookup.status, 200);
    // The location and the agent are optional values, so their presence is asserted before they
    // are dereferenced.
    ASSERT_TRUE(config.agentLookup.locationInfo);
    EXPECT_EQ((*config.agentLookup.locationInfo)["ip"], "127.0.0.1");
    ASSERT_TRUE(config.agentLookup.agent);
    // The default agent text is left open; it just may not be empty.
    EXPECT_FALSE(config.agentLookup.agent->empty());
}

TEST(AdServiceConfig, AdUnitRepliesDeriveVerdictMessageAndCodeFromTheStatus) {
    // The first size sets only a payload and the second only a status, so the remaining fields
    // must come from derivation.
    const AdServiceConfig config = AdServiceConfig::fromJson(ordered_json::parse(
        R"({"games": {"g": {"adUnits": {"300x250": {"payload": ["u"]}, "728x90": {"status": 404}}}}})"));
    const auto& found = config.games.at("g").adUnits.at("300x250");
    // No status was given, so it is 200, and from it follow a true verdict, the "found" message
    // and code 200.
    EXPECT_EQ(found.status, 200);
    EXPECT_TRUE(found.success);
    EXPECT_EQ(found.message, "Ad unit ids found");
    EXPECT_EQ(found.payload, std::vector<std::string>{"u"});
    EXPECT_EQ(found.code, 200);
    const auto& missing = config.games.at("g").adUnits.at("728x90");
    // From 404 follow a false verdict, the "No ad unit ids" message and code 404; the payload
    // stays empty as none was given.
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.message, "No ad unit ids found");
    EXPECT_TRUE(missing.payload.empty());
    EXPECT_EQ(missing.code, 404);
}

TEST(AdServiceConfig, ExampleFileLoads) {
    // The path is a macro supplied by the build.
    const ordered_json file = devserver::loadConfigFile(DEVSERVER_EXAMPLE_CONFIG);
    // The file keeps these settings under their own key, and fromJson takes the object inside it.
    // at() throws if the key is absent.
    const AdServiceConfig config = AdServiceConfig::fromJson(file.at("adService"));
    EXPECT_FALSE(config.clients.empty());
    EXPECT_TRUE(config.games.contains(config.clients[0].game_id));
}

}  // namespace
