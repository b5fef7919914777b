#include "adkit/services/persistant_data.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adkit/services/ad_service.hpp"
#include "engine/core/device_info.hpp"
#include "engine/json/json.hpp"
#include "kit_test_support.hpp"

namespace {

using namespace VorsaSdkScript;

const char* const kAssetService = R"({
  "clients": [
    {"client_id": "client-two", "game_id": "game-two"},
    {"client_id": "client-false", "game_id": "game-false"},
    {"client_id": "client-empty", "game_id": "game-empty"}
  ],
  "games": {
    "game-two": {"verification": {"success": true, "payload": {
      "androidAppID": "android-two", "iosAppID": "ios-two",
      "DSPEndpoints": ["http://127.0.0.1:9/first", "http://127.0.0.1:9/second"]}}},
    "game-false": {"verification": {"success": false, "payload": {
      "androidAppID": "android-false", "iosAppID": "ios-false", "DSPEndpoints": ["http://127.0.0.1:9/refused"]}}},
    "game-empty": {"verification": {"success": true, "payload": {
      "androidAppID": "android-empty", "iosAppID": "ios-empty", "DSPEndpoints": []}}}
  }
})";

// An asset whose every field holds a value of its own.
PersistantData filledAsset() {
    PersistantData asset;
    asset.GameID = "game-two";
    asset.ClientId = "client-two";
    asset.Android = "android-before";
    asset.IOS = "ios-before";
    asset.deviceUniqueIdentifier = "device-before";
    asset.userAgent = "agent-before";
    asset.ApplicationBundle = "bundle-before";
    asset.OS = "os-before";
    asset.ORTBEndPoint = "http://127.0.0.1:9/before";
    asset.ClientVerified = true;
    asset.adServiceBaseUrl = "http://127.0.0.1:9";
    return asset;
}

class PersistantDataTest : public testing::Test {
protected:
    PersistantDataTest() : server_(kit_test::startAdService(kAssetService)) {
        Clientstat::resetClassState();
        run_.engine().extension<AdServiceAddress>().setBaseUrl(server_->baseUrl());
        dir_ = std::filesystem::temp_directory_path() /
               ("adkit-settings-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~PersistantDataTest() override {
        Clientstat::resetClassState();
        std::filesystem::remove_all(dir_);
    }

    void write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }

    std::unique_ptr<devserver::DevServer> server_;
    kit_test::EngineRun run_;
    std::filesystem::path dir_;
};

TEST_F(PersistantDataTest, GetCallFillsTheThreeDeviceFieldsOnly) {
    run_.engine().application().identifier = "com.example.adkit-test";
    PersistantData asset = filledAsset();
    asset.engine = &run_.engine();
    asset.GETCall();

    EXPECT_EQ(asset.OS, engine::operatingSystemDescription());
    EXPECT_FALSE(asset.OS.empty());
    EXPECT_EQ(asset.ApplicationBundle, "com.example.adkit-test");
    EXPECT_EQ(asset.deviceUniqueIdentifier, engine::deviceUniqueIdentifier("com.example.adkit-test"));
    EXPECT_FALSE(asset.deviceUniqueIdentifier.empty());

    PersistantData expected = filledAsset();
    expected.OS = asset.OS;
    expected.ApplicationBundle = asset.ApplicationBundle;
    expected.deviceUniqueIdentifier = asset.deviceUniqueIdentifier;
    EXPECT_EQ(engine::json::toJson(asset), engine::json::toJson(expected));
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_TRUE(run_.lines().empty());
}

struct ValidateCase {
    const char* label;
    std::string clientId;
    std::string gameId;
    bool unreachable;
    bool complete;  // "Verification Complete" and the results copied
    std::string endpoint;
    std::string android;
    std::string ios;
    bool clientVerified;
};

TEST_F(PersistantDataTest, VerifyAndValidateCopiesTheVerificationsResults) {
    const std::vector<ValidateCase> cases = {
        {"success", "client-two", "game-two", false, true, "http://127.0.0.1:9/first", "android-two", "ios-two", true},
        {"success false with an endpoint", "client-false", "game-false", false, true, "http://127.0.0.1:9/refused",
         "android-false", "ios-false", false},
        {"empty endpoint list", "client-empty", "game-empty", false, false, "http://127.0.0.1:9/before",
         "android-before", "ios-before", false},
        {"401", "client-two", "game-other", false, false, "http://127.0.0.1:9/before", "android-before", "ios-before",
         false},
        {"unreachable service", "client-two", "game-two", true, false, "http://127.0.0.1:9/before", "android-before",
         "ios-before", false},
    };
    for (const ValidateCase& c : cases) {
        SCOPED_TRACE(c.label);
        run_.engine().extension<AdServiceAddress>().setBaseUrl(c.unreachable ? kit_test::unreachableBaseUrl()
                                                                             : server_->baseUrl());
        run_.clearLines();
        Clientstat::IsVerified = true;
        PersistantData asset = filledAsset();
        asset.engine = &run_.engine();
        asset.ClientId = c.clientId;
        asset.GameID = c.gameId;
        asset.VerifyAndValidate();

        EXPECT_EQ(asset.ORTBEndPoint, c.endpoint);
        EXPECT_EQ(asset.Android, c.android);
        EXPECT_EQ(asset.IOS, c.ios);
        EXPECT_EQ(asset.ClientVerified, c.clientVerified);
        EXPECT_EQ(asset.ClientVerified, Clientstat::IsVerified);
        const auto lines = run_.messages();
        if (c.complete) {
            EXPECT_EQ(lines,
                      (std::vector<std::string>{"<size=16><color=Green><b>Client is verified </b></color></size>",
                                                "Verification Complete"}));
        } else {
            ASSERT_EQ(lines.size(), 3U);
            EXPECT_TRUE(lines[0].starts_with("ClientVerificationClass Exception ")) << lines[0];
            EXPECT_EQ(lines[1], "<color=Yellow>Client or Game is Wrong. Please Check your credentials</color>");
            EXPECT_EQ(lines[2], "Verification Failed");
        }
        EXPECT_EQ(asset.deviceUniqueIdentifier, "device-before");
        EXPECT_EQ(asset.OS, "os-before");
    }
}

TEST_F(PersistantDataTest, SavesAndLoadsEveryStoredField) {
    const auto file = dir_ / "vorsa-settings.json";
    const PersistantData saved = filledAsset();
    saved.save(file);
    const PersistantData loaded = PersistantData::load(file);
    EXPECT_EQ(engine::json::toJson(loaded), engine::json::toJson(saved));
    EXPECT_EQ(loaded.ORTBEndPoint, "http://127.0.0.1:9/before");
    EXPECT_TRUE(loaded.ClientVerified);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "vorsa-settings.json.tmp"));

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const engine::json::Value written = engine::json::parse(text.str());
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"GameID", "ClientId", "Android", "IOS", "deviceUniqueIdentifier",
                                              "userAgent", "ApplicationBundle", "OS", "ORTBEndPoint", "ClientVerified",
                                              "adUnitID", "adServiceBaseUrl"}));
}

TEST_F(PersistantDataTest, WritesAndReadsTheAdUnitIdsBySizeName) {
    const auto file = dir_ / "units.json";
    PersistantData asset = filledAsset();
    asset.adUnitID[ImageRatio::Ratio728x90] = "unit-wide";
    asset.adUnitID[ImageRatio::Ratio160x600] = "unit-tall";
    asset.save(file);

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(engine::json::parse(text.str())["adUnitID"],
              engine::json::parse(R"({"Ratio160x600": "unit-tall", "Ratio728x90": "unit-wide"})"));
    const PersistantData loaded = PersistantData::load(file);
    EXPECT_EQ(loaded.adUnitID, asset.adUnitID);
}

TEST_F(PersistantDataTest, AnAdUnitKeyNamingNoSizeIsAReadError) {
    const auto file = dir_ / "bad-units.json";
    write(file, R"({"GameID": "game-1", "adUnitID": {"Ratio300x250": "unit", "Ratio1x1": "unit"}})");
    try {
        PersistantData::load(file);
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("adUnitID.Ratio1x1"), std::string::npos) << e.what();
    }
}

TEST_F(PersistantDataTest, ASaveKeepsKeysItDoesNotKnowWhereTheyWere) {
    const auto file = dir_ / "newer.json";
    write(file, R"({"formatVersion": 3, "GameID": "game-1", "publisher": {"notes": ["a", "b"], "tier": null},
                    "ORTBEndPoint": "http://127.0.0.1:9/before", "zLast": false})");
    PersistantData asset = PersistantData::load(file);
    asset.ORTBEndPoint = "http://127.0.0.1:9/after";
    asset.save(file);

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const engine::json::Value written = engine::json::parse(text.str());
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"formatVersion", "GameID", "publisher", "ORTBEndPoint", "zLast", "ClientId",
                                        "Android", "IOS", "deviceUniqueIdentifier", "userAgent", "ApplicationBundle",
                                        "OS", "ClientVerified", "adUnitID", "adServiceBaseUrl"}));
    EXPECT_EQ(written["formatVersion"], 3);
    EXPECT_EQ(written["publisher"], engine::json::parse(R"({"notes": ["a", "b"], "tier": null})"));
    EXPECT_EQ(written["zLast"], false);
    EXPECT_EQ(written["ORTBEndPoint"], "http://127.0.0.1:9/after");
    EXPECT_EQ(written["GameID"], "game-1");
}

TEST_F(PersistantDataTest, ASaveReplacesTheEarlierFile) {
    const auto file = dir_ / "vorsa-settings.json";
    PersistantData asset = filledAsset();
    asset.save(file);
    asset.ORTBEndPoint = "http://127.0.0.1:9/after";
    asset.save(file);
    EXPECT_EQ(PersistantData::load(file).ORTBEndPoint, "http://127.0.0.1:9/after");
}

// A save cut short leaves its temporary file; the next save removes it, and no other writer's.
TEST_F(PersistantDataTest, ASaveRemovesTheTemporaryFilesOfDeadWriters) {
    const auto file = dir_ / "vorsa-settings.json";
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const auto temporary = [&](pid_t writer) {
        return dir_ / fmt::format("vorsa-settings.json.tmp-{}-0123456789abcdef", writer);
    };
    write(temporary(child), "{");
    write(temporary(::getpid()), "{");
    filledAsset().save(file);
    EXPECT_FALSE(std::filesystem::exists(temporary(child)));
    EXPECT_TRUE(std::filesystem::exists(temporary(::getpid())));
}

TEST_F(PersistantDataTest, LoadsLenientlyKeepingMissingFieldsEmpty) {
    const auto file = dir_ / "partial.json";
    write(file, R"({"GameID": "game-1", "somethingElse": [1, 2], "ClientVerified": null})");
    const PersistantData loaded = PersistantData::load(file);
    EXPECT_EQ(loaded.GameID, "game-1");
    EXPECT_EQ(loaded.ClientId, "");
    EXPECT_EQ(loaded.ORTBEndPoint, "");
    EXPECT_FALSE(loaded.ClientVerified);
    EXPECT_TRUE(loaded.adUnitID.empty());
}

TEST_F(PersistantDataTest, ADamagedOrMissingFileRaisesAnErrorNamingIt) {
    struct DamagedCase {
        const char* label;
        std::string text;  // empty: no file at all
        std::string inMessage;
    };
    const std::vector<DamagedCase> cases = {
        {"missing", "", ""},
        {"cut short", R"({"GameID": "game-1", "Client)", "JSON"},
        {"not an object", R"(["GameID"])", "JSON"},
        {"wrong type", R"({"GameID": 5})", "GameID"},
        {"empty file", " ", "JSON"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.label);
        const auto file = dir_ / (std::string(c.label) + ".json");
        if (!c.text.empty()) write(file, c.text);
        try {
            PersistantData::load(file);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
        }
    }
}

TEST_F(PersistantDataTest, ADeeplyNestedSettingsFileRaisesTheNestingLimit) {
    const auto file = dir_ / "deep.json";
    write(file, R"({"GameID": "game-1", "extra":)" + std::string(100000, '[') + std::string(100000, ']') + "}");
    try {
        PersistantData::load(file);
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find("JSON nested deeper than 256 levels"), std::string::npos) << message;
    }
    write(file, R"({"GameID": "game-1", "extra":)" + std::string(255, '[') + std::string(255, ']') + "}");
    EXPECT_EQ(PersistantData::load(file).GameID, "game-1");
}

}  // namespace
