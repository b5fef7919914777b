/*
 * Pins down how the ad service's configuration is read: which files and values are refused, with
 * what wording, and what is filled in when something is left out. Loading has two steps, and the
 * tests take them apart: loadConfigFile turns a file into JSON and reports errors by file path,
 * while AdServiceConfig::fromJson takes the adService value and reports errors by key path. Both
 * report through ConfigError, whose text is compared here, so a change of wording there needs a
 * change here.
 */
#include "devserver/ad_service_config.hpp"
#include "devserver/config_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using devserver::AdServiceConfig;
using devserver::ConfigError;
using devserver::ordered_json;

// Returns the message with which fromJson refuses the config, or "no error" when it accepts it, so
// a wrongly accepted config shows up as a plain text mismatch. Any exception other than
// ConfigError passes through and fails the calling test.
std::string configErrorOf(const std::string& config) {
    try {
        AdServiceConfig::fromJson(ordered_json::parse(config));
    } catch (const ConfigError& error) {
        return error.what();
    }
    return "no error";
}

// A file in the test's temporary folder, removed again at the end of the test.
class TemporaryFile {
public:
    // The file name comes from the running test, so an object can be made only inside a test body,
    // and two alive in the same test would share one file. In DeeplyNestedFileIsAClearError the
    // name is devserver-DeeplyNestedFileIsAClearError.json.
    explicit TemporaryFile(const std::string& content)
        : path_(
              std::filesystem::temp_directory_path() /
              ("devserver-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json")) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the test goes on to load it.
        std::ofstream(path_) << content;
    }
    ~TemporaryFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(AdServiceConfig, MissingFileIsAClearError) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "devserver-no-such-config.json";
    try {
        devserver::loadConfigFile(path);
        // Reached only if loading succeeded. FAIL records the failure and returns from the test,
        // which is why it can stand inside the try block.
        FAIL() << "no error";
    } catch (const ConfigError& error) {
        EXPECT_EQ(std::string(error.what()), "config: cannot open " + path.string());
    }
}

TEST(AdServiceConfig, FileThatIsNotJsonIsAClearError) {
    // The stray comma sits after two line breaks, on the third line of the text, which is the line
    // number the message has to give.
    const TemporaryFile file("{\n  \"adService\": {\n    \"clients\": [,]\n  }\n}\n");
    try {
        devserver::loadConfigFile(file.path());
        FAIL() << "no error";
    } catch (const ConfigError& error) {
        const std::string message = error.what();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. What the parser says after the prefix may vary, and the whole message is printed
        // on failure.
        EXPECT_EQ(message.rfind("config: " + file.path().string() + " is not valid JSON: ", 0), 0u) << message;
        EXPECT_NE(message.find("line 3"), std::string::npos) << message;
    }
}

TEST(AdServiceConfig, DeeplyNestedFileIsAClearError) {
    // The brackets balance, so the text is well-formed JSON and only the depth limit can refuse
    // it; 100000 levels are far beyond the 256 allowed.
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
    struct Case {
        std::string config;
        std::string message;
    };
    // The configs are bare adService values, yet the messages start their paths with adService,
    // because fromJson adds that name itself. Several rows are near misses: 3000000000 is an
    // integer but above 2147483647, the 32-bit maximum; 0300x250 has digits on both sides but a
    // leading zero; "300 x 250" has spaces. In the row with a numeric client_id the game exists,
    // so the missing-game message cannot get in first.
    const std::vector<Case> cases = {
        {R"([])", "config: adService must be an object, not array"},
        {R"({"client": []})", "config: unknown key adService.client (known: clients, games, agentLookup)"},
        {R"({"clients": {}})", "config: adService.clients must be an array, not object"},
        {R"({"clients": [{"client_id": "c", "game_id": "ghost"}]})",
         "config: adService.clients[0] names game \"ghost\", which adService.games lacks"},
        {R"({"clients": [{"client_id": "c"}]})", "config: adService.clients[0] needs both client_id and game_id"},
        {R"({"clients": [{"client_id": 1, "game_id": "g"}], "games": {"g": {}}})",
         "config: adService.clients[0].client_id must be a string, not number"},
        {R"({"games": {"g": {"verification": {"status": 42}}}})",
         "config: adService.games.g.verification.status must be an HTTP status from 100 to 599, not 42"},
        {R"({"games": {"g": {"verification": {"success": "yes"}}}})",
         "config: adService.games.g.verification.success must be true or false, not string"},
        {R"({"games": {"g": {"verification": {"payload": {"titel": "Racer"}}}}})",
         "config: unknown key adService.games.g.verification.payload.titel"},
        {R"({"games": {"g": {"verification": {"payload": {"id": "7"}}}}})",
         "config: adService.games.g.verification.payload.id must be an integer, not string"},
        {R"({"games": {"g": {"verification": {"payload": {"id": 3000000000}}}}})",
         "config: adService.games.g.verification.payload.id does not fit a 32-bit integer"},
        {R"({"games": {"g": {"verification": {"payload": {"DSPEndpoints": ["a", 1]}}}}})",
         "config: adService.games.g.verification.payload.DSPEndpoints[1] must be a string, not number"},
        {R"({"games": {"g": {"verification": {"payload": {"AdunitIDs": {"Ratiox1x1": "u"}}}}}})",
         "config: unknown key adService.games.g.verification.payload.AdunitIDs.Ratiox1x1"},
        {R"({"games": {"g": {"adUnits": {"300 x 250": {}}}}})",
         "config: adService.games.g.adUnits.300 x 250 is not a size of the form WIDTHxHEIGHT (for example 300x250)"},
        {R"({"games": {"g": {"adUnits": {"0300x250": {}}}}})",
         "config: adService.games.g.adUnits.0300x250 is not a size of the form WIDTHxHEIGHT (for example 300x250)"},
        {R"({"games": {"g": {"adUnits": {"300x250": {"payload": "unit"}}}}})",
         "config: adService.games.g.adUnits.300x250.payload must be an array of strings, not string"},
        {R"({"games": {"g": {"adUnits": {"300x250": {"ids": []}}}}})",
         "config: unknown key adService.games.g.adUnits.300x250.ids (known: status, success, message, payload, code)"},
        {R"({"agentLookup": {"agent": 5}})", "config: adService.agentLookup.agent must be a string, not number"},
        {R"({"agentLookup": {"locationInfo": {"ip": 5}}})",
         "config: adService.agentLookup.locationInfo.ip must be a string, not number"},
        {R"({"agentLookup": {"locationInfo": {"city": "Berlin"}}})",
         "config: unknown key adService.agentLookup.locationInfo.city"},
    };
    for (const Case& c : cases) {
        // The config is added to the failure output, since the message alone may not tell which
        // row went wrong.
        EXPECT_EQ(configErrorOf(c.config), c.message) << c.config;
    }
}

TEST(AdServiceConfig, DefaultsFillWhatIsLeftOut) {
    // An empty object is enough to declare a game, and agentLookup is absent altogether, so the
    // values below, apart from the client's, come from defaults.
    const AdServiceConfig config = AdServiceConfig::fromJson(
        ordered_json::parse(R"({"clients": [{"client_id": "c", "game_id": "g"}], "games": {"g": {}}})"));
    ASSERT_EQ(config.clients.size(), 1u);
    EXPECT_EQ(config.clients[0].client_id, "c");
    EXPECT_EQ(config.clients[0].game_id, "g");

    const devserver::GameConfig& game = config.games.at("g");
    EXPECT_EQ(game.verification.status, 200);
    EXPECT_TRUE(game.verification.success);
    EXPECT_EQ(game.verification.payload["id"], 0);
    EXPECT_EQ(game.verification.payload["title"], "");
    EXPECT_EQ(game.verification.payload["DSPEndpoints"], ordered_json::array());
    // The AdunitIDs keys are filled in even when the config names none of them, so a reply built
    // from this has its full shape.
    EXPECT_EQ(game.verification.payload["AdunitIDs"].size(), 13u);
    // Ad units get no such filling: a game has only the sizes its config lists.
    EXPECT_TRUE(game.adUnits.empty());

    EXPECT_EQ(config.agentLookup.status, 200);
    // locationInfo and agent can be empty, so their presence is asserted before they are
    // dereferenced.
    ASSERT_TRUE(config.agentLookup.locationInfo);
    EXPECT_EQ((*config.agentLookup.locationInfo)["ip"], "127.0.0.1");
    ASSERT_TRUE(config.agentLookup.agent);
    EXPECT_FALSE(config.agentLookup.agent->empty());
}

TEST(AdServiceConfig, AdUnitRepliesDeriveVerdictMessageAndCodeFromTheStatus) {
    const AdServiceConfig config = AdServiceConfig::fromJson(ordered_json::parse(
        R"({"games": {"g": {"adUnits": {"300x250": {"payload": ["u"]}, "728x90": {"status": 404}}}}})"));
    // Only the payload was given. The status falls back to 200, and success, message and code
    // follow from it.
    const auto& found = config.games.at("g").adUnits.at("300x250");
    EXPECT_EQ(found.status, 200);
    EXPECT_TRUE(found.success);
    EXPECT_EQ(found.message, "Ad unit ids found");
    EXPECT_EQ(found.payload, std::vector<std::string>{"u"});
    EXPECT_EQ(found.code, 200);
    // Only the status was given. 404 turns success to false, picks the other message and is
    // repeated as the code, while the payload stays empty.
    const auto& missing = config.games.at("g").adUnits.at("728x90");
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.message, "No ad unit ids found");
    EXPECT_TRUE(missing.payload.empty());
    EXPECT_EQ(missing.code, 404);
}

TEST(AdServiceConfig, ExampleFileLoads) {
    const ordered_json file = devserver::loadConfigFile(DEVSERVER_EXAMPLE_CONFIG);
    // fromJson must get the inner value, not the whole file; at() throws if the file has no
    // adService key.
    const AdServiceConfig config = AdServiceConfig::fromJson(file.at("adService"));
    EXPECT_FALSE(config.clients.empty());
    EXPECT_TRUE(config.games.contains(config.clients[0].game_id));
}

}  // namespace
