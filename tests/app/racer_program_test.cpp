#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

struct Result {
    int status = -1;
    std::string out;
};

// Runs racer with the given arguments (no display), capturing standard output and error.
Result runRacer(const std::string& args) {
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(RACER_BINARY) + " " + args + " 2>&1";
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::filesystem::path tempFile(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("racer-test-" + std::to_string(::getpid()) + "-" + name);
}

bool contains(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

TEST(RacerProgram, TimeChallengeCountdownTrace) {
    auto prefs = tempFile("prefs.json");
    Result r = runRacer("--headless --scene timeChallenge --seconds 6 --trace --prefs " + prefs.string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "0.000 0 scene timeChallenge")) << r.out;
    EXPECT_TRUE(contains(r.out, "0.500 30 text Canvas/CountDown \"3\""));
    EXPECT_TRUE(contains(r.out, "1.500 90 text Canvas/CountDown \"2\""));
    EXPECT_TRUE(contains(r.out, "2.500 150 text Canvas/CountDown \"1\""));
    EXPECT_TRUE(contains(r.out, "3.500 210 active Canvas/LapTimer on"));
    EXPECT_TRUE(contains(r.out, "4.500 270 text Canvas/LapTimer/Seconds \"01.\""));
    EXPECT_TRUE(contains(r.out, "text Canvas/LapTimer/Seconds \"02.\""));
    EXPECT_FALSE(contains(r.out, "Seconds \"03.\""));  // 6 s of run, 2.5 s of clock
    std::filesystem::remove(prefs);
}

TEST(RacerProgram, DumpSceneAndScriptedInput) {
    auto dump = tempFile("dump.json");
    auto script = tempFile("input.txt");
    std::ofstream(script) << "# comment\n0.5 axis Vertical 1\n1.0 click Canvas/Nothing\n";
    Result r = runRacer("--headless --scene timeChallenge --seconds 1 --prefs " + tempFile("p.json").string() +
                        " --input " + script.string() + " --dump-scene " + dump.string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "log Warning input script: no active object 'Canvas/Nothing' to click")) << r.out;
    std::ifstream in(dump);
    auto doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["scene"], "timeChallenge");
    bool sawLabel = false;
    for (auto& o : doc["objects"]) {
        if (o["path"] != "Canvas/CountDown") continue;
        sawLabel = true;
        EXPECT_EQ(o["active"], true);  // "3" shows from 0.5 s to 1.5 s
        EXPECT_EQ(o["components"][0]["type"], "Text");
        EXPECT_EQ(o["components"][0]["text"], "3");
    }
    EXPECT_TRUE(sawLabel);
    std::filesystem::remove(dump);
    std::filesystem::remove(script);
}

TEST(RacerProgram, BadOptionsFailClearly) {
    struct Case {
        std::string args, message;
    };
    for (const Case& c : {Case{"--headless --scene nowhere --seconds 1", "unknown scene 'nowhere'"},
                          Case{"--headless --fps 0", "--fps"}, Case{"--no-such-option", "no-such-option"},
                          Case{"--headless --input /nonexistent/file", "/nonexistent/file"}}) {
        Result r = runRacer(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_TRUE(contains(r.out, c.message)) << c.args << "\n" << r.out;
    }
    auto bad = tempFile("bad-input.txt");
    std::ofstream(bad) << "0.5 wiggle Vertical 1\n";
    Result r = runRacer("--headless --input " + bad.string());
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.out, "line 1: unknown event kind 'wiggle'")) << r.out;
    std::filesystem::remove(bad);
}

TEST(RacerProgram, HelpListsTheOptions) {
    Result r = runRacer("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* opt : {"--headless", "--scene", "--seconds", "--fps", "--prefs", "--seed", "--input", "--trace", "--dump-scene"})
        EXPECT_TRUE(contains(r.out, opt)) << opt;
}

}  // namespace

#include "devserver/ad_service.hpp"
#include "devserver/config_reader.hpp"
#include "devserver/dev_server.hpp"

namespace {

TEST(RacerProgram, AdkitVerifyPreparesTheSettingsAsset) {
    devserver::DevServer server;
    auto config = devserver::loadConfigFile(std::string(RACER_SOURCE_DIR) + "/tools/adserver/example-config.json");
    server.mount(std::make_unique<devserver::AdService>(devserver::AdServiceConfig::fromJson(config.at("adService"))));
    server.start();

    auto settings = tempFile("PersistantData.json");
    std::ofstream(settings) << R"({"GameID": "demo-game", "ClientId": "demo-client"})";
    Result ok = runRacer("adkit verify --settings " + settings.string() + " --adkit-base-url " + server.baseUrl());
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_TRUE(contains(ok.out, "log Log Verification Complete")) << ok.out;
    std::ifstream in(settings);
    auto saved = nlohmann::json::parse(in);
    EXPECT_EQ(saved["ORTBEndPoint"], "http://127.0.0.1:8765/openrtb2/auction");
    EXPECT_EQ(saved["ClientVerified"], true);
    EXPECT_FALSE(saved["OS"].get<std::string>().empty());
    EXPECT_EQ(saved["deviceUniqueIdentifier"].get<std::string>().size(), 32u);

    std::ofstream(settings) << R"({"GameID": "unknown-game", "ClientId": "demo-client", "ORTBEndPoint": "kept"})";
    Result bad = runRacer("adkit verify --settings " + settings.string() + " --adkit-base-url " + server.baseUrl());
    EXPECT_NE(bad.status, 0);
    EXPECT_TRUE(contains(bad.out, "log Log Verification Failed")) << bad.out;
    std::ifstream again(settings);
    EXPECT_EQ(nlohmann::json::parse(again)["ORTBEndPoint"], "kept");
    std::filesystem::remove(settings);
}

}  // namespace
