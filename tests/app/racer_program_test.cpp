#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

struct Result {
    int status = -1;
    std::string out;
};

// Runs a shell command line, capturing standard output and error.
Result runShell(const std::string& cmd) {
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

// Runs racer with the given arguments (no display), capturing standard output and error.
Result runRacer(const std::string& args, const std::string& binary = RACER_BINARY) {
    return runShell("env -u DISPLAY -u WAYLAND_DISPLAY " + binary + " " + args + " 2>&1");
}

std::filesystem::path tempFile(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("racer-test-" + std::to_string(::getpid()) + "-" + name);
}

bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

TEST(RacerProgram, TimeChallengeCountdownTrace) {
    auto prefs = tempFile("prefs.json");
    Result r = runRacer("--headless --scene timeChallenge --seconds 6 --trace --prefs " + prefs.string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "0.000 0 scene timeChallenge")) << r.out;
    EXPECT_TRUE(contains(r.out, "0.500 30 text HUD/CountDown \"3\""));
    EXPECT_TRUE(contains(r.out, "1.500 90 text HUD/CountDown \"2\""));
    EXPECT_TRUE(contains(r.out, "2.500 150 text HUD/CountDown \"1\""));
    EXPECT_TRUE(contains(r.out, "3.500 210 active HUD/LapTimer on"));
    EXPECT_TRUE(contains(r.out, "4.500 270 text HUD/LapTimer/Clock/Seconds \"01.\""));
    EXPECT_TRUE(contains(r.out, "text HUD/LapTimer/Clock/Seconds \"02.\""));
    EXPECT_FALSE(contains(r.out, "Seconds \"03.\""));  // 6 s of run, 2.5 s of clock
    std::filesystem::remove(prefs);
}

TEST(RacerProgram, FindsItsAssetsNextToItselfOrWhereTheOptionSays) {
    const std::string prefs = " --prefs " + tempFile("assets-prefs.json").string();
    // From another working folder: the assets are found from the program's own folder.
    Result fromRoot = runShell("cd / && env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(RACER_BINARY) +
                               " --headless --scene timeChallenge --seconds 1" + prefs + " 2>&1");
    EXPECT_EQ(fromRoot.status, 0) << fromRoot.out;

    Result missing = runRacer("--headless --seconds 1 --assets /nonexistent" + prefs);
    EXPECT_EQ(missing.status, 2) << missing.out;
    EXPECT_TRUE(contains(missing.out, "racer: the assets folder /nonexistent (--assets) is not a folder"))
        << missing.out;

    // A copy of the program with no assets beside it names the folder it looked in.
    const auto alone = tempFile("alone");
    std::filesystem::create_directories(alone / "bin");
    std::filesystem::copy_file(RACER_BINARY, alone / "bin" / "racer",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string copy = (alone / "bin" / "racer").string();
    Result lost = runRacer("--headless --seconds 1" + prefs, copy);
    EXPECT_EQ(lost.status, 2) << lost.out;
    EXPECT_TRUE(contains(lost.out, "no assets folder found at " + (alone / "share" / "racer" / "assets").string()))
        << lost.out;
    Result given = runRacer("--headless --scene timeChallenge --seconds 1 --assets " RACER_ASSETS_DIR + prefs, copy);
    EXPECT_EQ(given.status, 0) << given.out;
    std::filesystem::remove_all(alone);
    std::filesystem::remove(tempFile("assets-prefs.json"));
}

TEST(RacerProgram, AMissingOrBrokenWindowModuleFailsClearlyAndHeadlessRunsNeedNone) {
    namespace fs = std::filesystem;
    const auto alone = tempFile("no-window");
    fs::create_directories(alone / "bin");
    fs::copy_file(RACER_BINARY, alone / "bin" / "racer", fs::copy_options::overwrite_existing);
    const std::string run = "cd / && DISPLAY=:racer-test-none " + (alone / "bin" / "racer").string() +
                            " --scene timeChallenge --seconds 1 --assets " RACER_ASSETS_DIR " --prefs " +
                            (alone / "prefs.json").string() + " 2>&1";
    Result missing = runShell(run);
    EXPECT_EQ(missing.status, 1) << missing.out;
    EXPECT_TRUE(contains(
        missing.out, "racer: the window module is missing (looked for " + (alone / "bin" / "racer_window.so").string()))
        << missing.out;
    EXPECT_TRUE(contains(missing.out, "run it with --headless")) << missing.out;

    // Not a shared object at all: the loader's reason, named with the file.
    std::ofstream(alone / "bin" / "racer_window.so") << "not a module";
    Result broken = runShell(run);
    EXPECT_EQ(broken.status, 1) << broken.out;
    EXPECT_TRUE(contains(
        broken.out, "racer: the window module " + (alone / "bin" / "racer_window.so").string() + " cannot be loaded: "))
        << broken.out;

    // A module of another build is refused before anything of it runs.
    for (const char* foreign :
         {"foreign_window_version.so", "foreign_window_interface.so", "foreign_window_entry.so"}) {
        fs::copy_file(fs::path(RACER_FOREIGN_WINDOW_MODULES) / foreign, alone / "bin" / "racer_window.so",
                      fs::copy_options::overwrite_existing);
        Result refused = runShell(run);
        EXPECT_EQ(refused.status, 1) << foreign << ": " << refused.out;
        EXPECT_TRUE(contains(refused.out, "racer: the window module " + (alone / "bin" / "racer_window.so").string() +
                                              " is not this game's (version "))
            << foreign << ": " << refused.out;
    }

    Result headless = runShell("cd / && " + (alone / "bin" / "racer").string() +
                               " --headless --scene timeChallenge --seconds 1 --assets " RACER_ASSETS_DIR " --prefs " +
                               (alone / "prefs.json").string() + " 2>&1");
    EXPECT_EQ(headless.status, 0) << headless.out;
    fs::remove_all(alone);
}

TEST(RacerProgram, TheBuiltWindowModuleBindsToTheProgram) {
    // Every engine symbol the module needs is the program's: it opens, and the window it asks SDL
    // for fails only because no video driver of that name exists.
    Result r =
        runShell("cd / && SDL_VIDEODRIVER=racer-test-none DISPLAY=:racer-test-none " + std::string(RACER_BINARY) +
                 " --scene timeChallenge --seconds 1 --prefs " + tempFile("bind-prefs.json").string() + " 2>&1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "racer: cannot open the window: ")) << r.out;
    EXPECT_FALSE(contains(r.out, "window module")) << r.out;
    std::filesystem::remove(tempFile("bind-prefs.json"));
}

TEST(RacerProgram, AHeadlessRunLoadsNoWindowLibrary) {
    // The loader's own record of every object it loads, the program's libraries and any opened later.
    Result r = runRacer("--headless --scene timeChallenge --seconds 1 --prefs " + tempFile("lib-prefs.json").string(),
                        "LD_DEBUG=files " + std::string(RACER_BINARY));
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream lines(r.out);
    std::vector<std::string> loaded;
    for (std::string line; std::getline(lines, line);)
        if (auto at = line.find("file="); at != std::string::npos) loaded.push_back(line.substr(at));
    EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(), [](const std::string& f) {
        return contains(f, "libstdc++");
    })) << r.out;
    for (const std::string& file : loaded)
        for (const char* window : {"SDL2", "libGL", "libOpenGL", "imgui", "libstb", "racer_window"})
            EXPECT_FALSE(contains(file, window)) << file;
    std::filesystem::remove(tempFile("lib-prefs.json"));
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
        if (o["path"] != "HUD/CountDown") continue;
        sawLabel = true;
        EXPECT_EQ(o["active"], true);  // "3" shows from 0.5 s to 1.5 s
        bool sawText = false;
        for (auto& c : o["components"])
            if (c["type"] == "Text") {
                sawText = true;
                EXPECT_EQ(c["text"], "3");
            }
        EXPECT_TRUE(sawText);
    }
    EXPECT_TRUE(sawLabel);
    std::filesystem::remove(dump);
    std::filesystem::remove(script);
}

// The log page shows only what is written to it; --log-page writes every engine log line there.
TEST(RacerProgram, LogPageOptionMirrorsTheEngineLogOntoThePage) {
    auto dump = tempFile("logpage-dump.json");
    auto script = tempFile("logpage-input.txt");
    std::ofstream(script) << "0.5 click Canvas/Nothing\n";
    auto pageText = [&](const std::string& options) {
        Result r = runRacer("--headless --seconds 1 --prefs " + tempFile("logpage-p.json").string() + " --input " +
                            script.string() + " --dump-scene " + dump.string() + " " + options);
        EXPECT_EQ(r.status, 0) << r.out;
        std::ifstream in(dump);
        const auto doc = nlohmann::json::parse(in);
        for (auto& o : doc["objects"])
            if (o["path"] == "LogPage/Page/ScrollView/Content/TextOBJ")
                for (auto& c : o["components"])
                    if (c["type"] == "Text") return c["text"].get<std::string>();
        return std::string("no page");
    };
    EXPECT_EQ(pageText(""), "");
    const std::string shown = pageText("--log-page");
    EXPECT_TRUE(contains(shown, "><color=#557799>1 : </color>input<color=yellow> '32' </color>script:")) << shown;
    EXPECT_TRUE(contains(shown, "'Canvas/Nothing'")) << shown;
    std::filesystem::remove(dump);
    std::filesystem::remove(script);
    std::filesystem::remove(tempFile("logpage-p.json"));
}

TEST(RacerProgram, BadOptionsFailClearly) {
    struct Case {
        std::string args, message;
    };
    for (const Case& c :
         {Case{"--headless --scene nowhere --seconds 1", "unknown scene 'nowhere'"},
          Case{"--headless --fps 0", "--fps"}, Case{"--no-such-option", "no-such-option"},
          Case{"--headless --input /nonexistent/file", "/nonexistent/file"},
          Case{"--headless --seconds 1 --us-privacy 1YNX", "--us-privacy: the US privacy string '1YNX'"},
          Case{"--headless --seconds 1 --gpp-sid 2,300", "--gpp-sid: the GPP section list '2,300'"},
          Case{"--headless --graphics ultra", "--graphics"}}) {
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

// Every bad number is refused before anything runs (a run that starts anyway would go on until
// the time-out and print no reason).
TEST(RacerProgram, BadNumbersAndUnwritableFilesAreRefusedUpFront) {
    struct Case {
        std::string args, message;
    };
    const std::string timed = std::string("timeout 60 ") + RACER_BINARY;
    const std::string prefs = " --prefs " + tempFile("numbers-p.json").string();
    const Case cases[] = {
        {"--seconds nan", "--seconds"},
        {"--seconds inf", "--seconds"},
        {"--seconds -inf", "--seconds"},
        {"--seconds -1", "--seconds"},
        {"--seconds 1e308", "--seconds"},
        {"--seconds 1e400", "--seconds"},
        {"--seconds 20000000", "--seconds"},
        {"--seconds 0x10", "--seconds"},
        {"--fps 0", "--fps"},
        {"--fps nan", "--fps"},
        {"--fps 1e308", "--fps"},
        {"--fps 99999999999999999999", "--fps"},
        {"--fps-cap -1", "--fps-cap"},
        {"--fps-cap 10001", "--fps-cap"},
        {"--fps-cap 1.5", "--fps-cap"},
        {"--seconds 0.1 --seed -1", "--seed"},
        {"--seconds 0.1 --seed 18446744073709551616", "--seed"},
        {"--seconds 0.1 --seed 1e3", "--seed"},
        {"--seconds 1e6 --dump-scene /nonexistent-dir/x.json", "/nonexistent-dir"},
        {"--seconds 1e6 --dump-scene " + std::filesystem::temp_directory_path().string(), "--dump-scene"},
    };
    for (const Case& c : cases) {
        Result r = runRacer("--headless --scene NameEntry" + prefs + " " + c.args, timed);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.status, 124) << c.args << ": it ran";
        EXPECT_TRUE(contains(r.out, c.message)) << c.args << "\n" << r.out;
    }
    // A dump that cannot be written in the end fails the run too.
    Result full = runRacer("--headless --scene NameEntry --seconds 0.1 --dump-scene /dev/full" + prefs, timed);
    EXPECT_EQ(full.status, 2) << full.out;
    EXPECT_TRUE(contains(full.out, "cannot write scene dump /dev/full")) << full.out;
    // The ends of the ranges are taken.
    for (const std::string args : {"--seconds 0 --seed 18446744073709551615", "--seconds 0.05 --seed 0 --fps 10000",
                                   "--seconds 0 --fps-cap 0", "--seconds 0 --fps-cap 10000"}) {
        Result r = runRacer("--headless --scene NameEntry" + prefs + " " + args, timed);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
    }
    std::filesystem::remove(tempFile("numbers-p.json"));
}

TEST(RacerProgram, ARealtimeRunIsPacedAndPlaysTheSameFrames) {
    auto prefs = tempFile("realtime-prefs.json");
    const std::string args =
        "--headless --scene timeChallenge --seconds 0.5 --trace --seed 3 --prefs " + prefs.string();
    Result unpaced = runRacer(args);
    ASSERT_EQ(unpaced.status, 0) << unpaced.out;
    const auto start = std::chrono::steady_clock::now();
    Result paced = runRacer(args + " --realtime");
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(paced.status, 0) << paced.out;
    // The trace is the same frame for frame; log lines are left out, as the billboards' lookups
    // (refused here: no ad service) come back in real time, at a frame that depends on the pacing.
    auto traceOnly = [](const std::string& out) {
        std::istringstream in(out);
        std::string kept;
        for (std::string line; std::getline(in, line);)
            if (!line.starts_with("log ")) kept += line + "\n";
        return kept;
    };
    EXPECT_FALSE(traceOnly(unpaced.out).empty());
    EXPECT_EQ(traceOnly(paced.out), traceOnly(unpaced.out));
    // A lower bound only: the 30 frames are due at real time, the last one 0.5 s after the start.
    EXPECT_GE(took, std::chrono::milliseconds(500));
    std::filesystem::remove(prefs);
}

TEST(RacerProgram, HelpListsTheOptions) {
    Result r = runRacer("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* opt :
         {"--headless",   "--scene", "--seconds", "--fps",        "--fps-cap",           "--realtime", "--prefs",
          "--seed",       "--input", "--trace",   "--dump-scene", "--log-page",          "--gdpr",     "--gdpr-consent",
          "--us-privacy", "--gpp",   "--gpp-sid", "--coppa",      "--limit-ad-tracking", "--test-ads"})
        EXPECT_TRUE(contains(r.out, opt)) << opt;
}

}  // namespace

#include "tools/devserver/ad_service.hpp"
#include "tools/devserver/config_file.hpp"
#include "tools/devserver/dev_server.hpp"
#include "tools/devserver/route_module.hpp"

namespace {

TEST(RacerProgram, AdkitVerifyPreparesTheSettingsAsset) {
    devserver::DevServer server;
    auto config = devserver::loadConfigFile(std::string(RACER_SOURCE_DIR) + "/tools/devserver/example-config.json");
    server.mount(std::make_unique<devserver::AdService>(devserver::AdServiceConfig::fromJson(config.at("adService"))));
    server.start();

    auto settings = tempFile("PersistantData.json");
    std::ofstream(settings) << R"({"GameID": "demo-game", "ClientId": "demo-client"})";
    Result ok = runRacer("adkit verify --settings " + settings.string() + " --adkit-base-url " + server.baseUrl());
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_TRUE(contains(ok.out, "log Log Verification Complete")) << ok.out;
    std::ifstream in(settings);
    auto saved = nlohmann::json::parse(in);
    EXPECT_EQ(saved["ORTBEndPoint"], server.baseUrl() + "/openrtb2/auction");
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

TEST(RacerProgram, AdkitVerifyNeverShowsTheBaseAddresssCredentials) {
    devserver::DevServer server;
    auto config = devserver::loadConfigFile(std::string(RACER_SOURCE_DIR) + "/tools/devserver/example-config.json");
    server.mount(std::make_unique<devserver::AdService>(devserver::AdServiceConfig::fromJson(config.at("adService"))));
    server.start();

    auto settings = tempFile("credentials.json");
    std::ofstream(settings) << R"({"GameID": "demo-game", "ClientId": "demo-client"})";
    const std::string base = "http://user:secret@127.0.0.1:" + std::to_string(server.port());
    Result ok = runRacer("adkit verify --settings " + settings.string() + " --adkit-base-url " + base);
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_TRUE(contains(ok.out, "adkit: verifying at http://user:***@127.0.0.1:")) << ok.out;
    EXPECT_FALSE(contains(ok.out, "secret")) << ok.out;

    std::ofstream(settings) << R"({"GameID": "unknown-game", "ClientId": "demo-client"})";
    Result bad = runRacer("adkit verify --settings " + settings.string() + " --adkit-base-url " + base);
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_FALSE(contains(bad.out, "secret")) << bad.out;

    Result unreachable =
        runRacer("adkit verify --settings " + settings.string() + " --adkit-base-url http://user:secret@127.0.0.1:9");
    EXPECT_EQ(unreachable.status, 1) << unreachable.out;
    EXPECT_TRUE(contains(unreachable.out, "log Log Verification Failed")) << unreachable.out;
    EXPECT_FALSE(contains(unreachable.out, "secret")) << unreachable.out;
    std::filesystem::remove(settings);
}

TEST(RacerProgram, AFailedAdkitVerifyOfAVerifiedAssetKeepsItsOtherData) {
    devserver::DevServer server;
    auto config = devserver::loadConfigFile(std::string(RACER_SOURCE_DIR) + "/tools/devserver/example-config.json");
    server.mount(std::make_unique<devserver::AdService>(devserver::AdServiceConfig::fromJson(config.at("adService"))));
    server.start();

    auto settings = tempFile("verified.json");
    const auto before = nlohmann::ordered_json::parse(R"({
        "GameID": "unknown-game", "ClientId": "demo-client", "Android": "android-before", "IOS": "ios-before",
        "deviceUniqueIdentifier": "", "userAgent": "agent-before", "ApplicationBundle": "", "OS": "",
        "ORTBEndPoint": "http://127.0.0.1:9/before", "ClientVerified": true,
        "publisherNotes": {"owner": "racing team", "tags": [1, 2]},
        "adUnitID": {"Ratio300x250": "unit-before"}, "adServiceBaseUrl": ""})");
    std::ofstream(settings) << before.dump(2);
    Result bad = runRacer("adkit verify --settings " + settings.string() + " --adkit-base-url " + server.baseUrl());
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_TRUE(contains(bad.out, "log Log Verification Failed")) << bad.out;
    EXPECT_TRUE(contains(bad.out, "client verified: no")) << bad.out;

    std::ifstream in(settings);
    const auto after = nlohmann::ordered_json::parse(in);
    std::vector<std::string> keysBefore, keysAfter;
    for (const auto& [key, value] : before.items()) keysBefore.push_back(key);
    for (const auto& [key, value] : after.items()) keysAfter.push_back(key);
    EXPECT_EQ(keysAfter, keysBefore);
    EXPECT_EQ(after["ClientVerified"], false);
    for (const char* kept : {"GameID", "ClientId", "Android", "IOS", "userAgent", "ORTBEndPoint", "publisherNotes",
                             "adUnitID", "adServiceBaseUrl"}) {
        EXPECT_EQ(after[kept], before[kept]) << kept;
    }
    // The device facts come from this run.
    EXPECT_FALSE(after["OS"].get<std::string>().empty());
    EXPECT_EQ(after["deviceUniqueIdentifier"].get<std::string>().size(), 32u);
    std::filesystem::remove(settings);
}

}  // namespace

#include <map>
#include <regex>

namespace {

// What a traced autopilot race shows: label texts by path as the trace last set them, and when.
struct TracedRace {
    std::vector<std::string> lines;

    // The line's game time, or -1.
    static double timeOf(const std::string& line) { return std::stod(line.substr(0, line.find(' '))); }
    double firstTime(const std::string& needle) const {
        for (auto& l : lines)
            if (contains(l, needle)) return timeOf(l);
        return -1;
    }
    // The text the label at `path` showed just before the first line containing `event`.
    std::string textBefore(const std::string& path, const std::string& event) const {
        std::string last;
        const std::string key = " text " + path + " \"";
        for (auto& l : lines) {
            if (contains(l, event)) break;
            auto at = l.find(key);
            if (at != std::string::npos) last = l.substr(at + key.size(), l.size() - at - key.size() - 1);
        }
        return last;
    }
    std::string lastText(const std::string& path) const {
        std::string last;
        const std::string key = " text " + path + " \"";
        for (auto& l : lines) {
            auto at = l.find(key);
            if (at != std::string::npos) last = l.substr(at + key.size(), l.size() - at - key.size() - 1);
        }
        return last;
    }
};

TracedRace traceAutopilot(const std::string& mode, const std::filesystem::path& prefs, std::string* out = nullptr) {
    Result r = runRacer("--headless --autopilot --mode " + mode + " --trace --prefs " + prefs.string());
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    TracedRace race;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) race.lines.push_back(l);
    if (out) *out = r.out;
    return race;
}

// Seconds shown as 00" 41. 1.5 on three labels (tenths in the result form).
struct Shown {
    std::string minutes, seconds, tenths;
};

TEST(RacerAutopilot, EachModeRacesFromCountdownToResults) {
    struct Case {
        const char* mode;
        const char* title;
        int laps;
    };
    for (const Case& c : {Case{"timeChallenge", "Time Challenge", 3}, Case{"bestTimeAttack", "Best Time Attack", 1},
                          Case{"bestTimeAttackNew", "Grand Prix", 3}}) {
        auto prefs = tempFile(std::string("auto-") + c.mode + ".json");
        std::filesystem::remove(prefs);
        std::string out;
        TracedRace race = traceAutopilot(c.mode, prefs, &out);
        double loaded = race.firstTime(std::string("scene ") + c.mode);
        double started = race.firstTime("active HUD/LapTimer on");
        double ended = race.firstTime("active Menus/RaceEndedPanel on");
        ASSERT_GE(loaded, 0) << c.mode;
        EXPECT_NEAR(started - loaded, 3.5, 0.02) << c.mode;
        ASSERT_GT(ended, started) << c.mode;
        EXPECT_TRUE(contains(out, std::string("racer: ") + c.title + " finished.")) << out;

        // Each lap result is the clock's reading at that crossing.
        const char* crossings[] = {"text HUD/LapPanel/LapCounter \"2\"", "text HUD/LapPanel/LapCounter \"3\"",
                                   "active Menus/RaceEndedPanel on"};
        for (int lap = 1; lap <= c.laps; ++lap) {
            const std::string event = c.laps == 1 ? "active Menus/RaceEndedPanel on" : crossings[lap - 1];
            const std::string row = "Menus/RaceEndedPanel/Lap" + std::to_string(lap);
            EXPECT_EQ(race.lastText(row + "/Minutes"), race.textBefore("HUD/LapTimer/Clock/Minutes", event))
                << c.mode << lap;
            EXPECT_EQ(race.lastText(row + "/Seconds"), race.textBefore("HUD/LapTimer/Clock/Seconds", event))
                << c.mode << lap;
            // The clock rounds the reading; the result prints it with seven significant digits, so
            // a reading just under a half (1.4999999) shows as 1.5 there and as 1 on the clock.
            float tenths = std::stof(race.lastText(row + "/Millis"));
            const std::string clock = race.textBefore("HUD/LapTimer/Clock/Millis", event);
            const bool atAHalf = tenths - std::floor(tenths) == 0.5f;
            const long rounded = std::lround(tenths);
            EXPECT_TRUE(clock == std::to_string(rounded) || (atAHalf && clock == std::to_string(rounded - 1)))
                << c.mode << lap << ": result " << tenths << ", clock " << clock;
        }
        // The results line reads every lap row, and below every computer driver's row, as the panel shows them.
        const std::string finished = std::string("racer: ") + c.title + " finished.";
        std::string results;
        for (const std::string& l : race.lines)
            if (contains(l, finished)) results = l;
        auto shown = [&](const std::string& row) {
            const std::string path = "Menus/RaceEndedPanel/" + row;
            return race.lastText(path + "/Minutes") + " " + race.lastText(path + "/Seconds") + " " +
                   race.lastText(path + "/Millis");
        };
        for (int lap = 1; lap <= c.laps; ++lap) {
            const std::string expected = " Lap " + std::to_string(lap) + " " + shown("Lap" + std::to_string(lap)) + ".";
            EXPECT_TRUE(contains(results, expected)) << c.mode << ": " << expected << " in " << results;
        }
        if (c.laps == 1) {
            // Every AI car has a finishing time: its own, or one made up when the player finished first.
            for (const char* ai : {"AI_1", "AI_2", "AI_3"}) {
                const std::string row = std::string("Menus/RaceEndedPanel/") + ai;
                std::string minutes = race.lastText(row + "/Minutes"), seconds = race.lastText(row + "/Seconds");
                EXPECT_TRUE(std::regex_match(minutes, std::regex("\\d\\d\"")) &&
                            std::regex_match(seconds, std::regex("\\d\\d\\.")))
                    << ai << " " << minutes << seconds;
                EXPECT_FALSE(minutes == "00\"" && seconds == "00.") << ai << " shows no time";
                const std::string expected = std::string(" Driver ") + ai[3] + " " + shown(ai) + ".";
                EXPECT_TRUE(contains(results, expected)) << expected << " in " << results;
            }
        }
        std::filesystem::remove(prefs);
    }
}

TEST(RacerAutopilot, SecondTimeChallengeShowsTheStoredLap) {
    auto prefs = tempFile("stored-lap.json");
    std::filesystem::remove(prefs);
    TracedRace first = traceAutopilot("timeChallenge", prefs);
    Shown lastLap{first.lastText("Menus/RaceEndedPanel/Lap3/Minutes"),
                  first.lastText("Menus/RaceEndedPanel/Lap3/Seconds"),
                  first.lastText("Menus/RaceEndedPanel/Lap3/Millis")};
    TracedRace second = traceAutopilot("timeChallenge", prefs);
    const std::string start = "active HUD/LapTimer on";
    EXPECT_EQ(second.textBefore("HUD/BestLap/Time/Minutes", start), lastLap.minutes);
    EXPECT_EQ(second.textBefore("HUD/BestLap/Time/Seconds", start), lastLap.seconds);
    EXPECT_EQ(second.textBefore("HUD/BestLap/Time/Millis", start), lastLap.tenths);
    EXPECT_NE(lastLap.seconds, "00.");
    std::filesystem::remove(prefs);
}

}  // namespace

namespace {

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first line where two texts part, with its number; empty when they are the same.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(ia, la)), moreB = static_cast<bool>(std::getline(ib, lb));
        if (!moreA && !moreB) return "";
        if (moreA != moreB || la != lb) return "line " + std::to_string(line) + ": '" + la + "' vs '" + lb + "'";
    }
}

// The whole demo, seeded, twice from the same empty preference store: the trace (every log line
// included) and the scene dump at exit are the same bytes. The network is kept out of it: the
// billboards' lookups go to an address whose scheme the HTTP layer refuses before it sends
// anything, so their failures come back in the first frame instead of whenever a refused
// connection is noticed in real time.
TEST(RacerDeterminism, SeededAutopilotRunsAreByteIdentical) {
    struct Run {
        std::string out, dump;
    };
    auto run = [](const std::string& tag) {
        const auto prefs = tempFile("det-prefs.json");  // the same path both times: it may show in the log
        const auto dump = tempFile("det-dump-" + tag + ".json");
        std::filesystem::remove(prefs);
        Result r = runRacer(
            "--headless --autopilot --seed 11 --trace --adkit-base-url ftp://127.0.0.1:1 --native-ads-url "
            "ftp://127.0.0.1:1 --prefs " +
            prefs.string() + " --dump-scene " + dump.string());
        EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
        // The native-ads client reports a failed load from its own thread, so the frame its line
        // lands in is the thread's timing, not the game's.
        std::string out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (line.find(" not loaded ") == std::string::npos) out += line + "\n";
        Run result{out, fileText(dump)};
        std::filesystem::remove(prefs);
        std::filesystem::remove(dump);
        return result;
    };
    const Run first = run("a");
    const Run second = run("b");
    ASSERT_FALSE(first.dump.empty());
    EXPECT_TRUE(contains(first.out, "racer: Grand Prix finished.")) << first.out.substr(0, 2000);
    EXPECT_EQ(firstDifference(first.out, second.out), "") << "the traces differ";
    EXPECT_EQ(firstDifference(first.dump, second.dump), "") << "the scene dumps differ";
}

}  // namespace

#include <sys/stat.h>

namespace {

std::string deepJson(const std::string& key) {
    return "{\"" + key + "\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
}

TEST(RacerPreferences, PathThatIsNotARegularFileFailsNamingIt) {
    const auto folder = tempFile("prefs-folder");
    const auto fifo = tempFile("prefs-fifo");
    std::filesystem::remove_all(folder);
    std::filesystem::remove(fifo);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
    for (const Case& c :
         {Case{folder, "is a folder, not a regular file"}, Case{fifo, "is a FIFO, not a regular file"}}) {
        // The time-out only guards the test: opening the FIFO would wait for a writer for ever.
        Result r = runShell("timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(RACER_BINARY) +
                            " --headless --scene timeChallenge --seconds 1 --prefs " + c.path.string() + " 2>&1");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_TRUE(contains(r.out, "racer: preferences: " + c.path.string() + " " + c.reason)) << r.out;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(c.path) += ".damaged")) << c.path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    std::filesystem::remove_all(folder);
    std::filesystem::remove(fifo);
}

// Every file named on the command line is read the same way: a FIFO is refused unopened.
TEST(RacerProgram, FilesGivenOnTheCommandLineMustBeRegularFiles) {
    const auto fifo = tempFile("option-fifo");
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string option, what;
    };
    for (const Case& c : {Case{"--input", "input script"}, Case{"--adkit-settings", "the ad kit settings"}}) {
        Result r = runShell("timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(RACER_BINARY) +
                            " --headless --scene timeChallenge --seconds 1 --prefs " +
                            tempFile("fifo-prefs.json").string() + " " + c.option + " " + fifo.string() + " 2>&1");
        EXPECT_EQ(r.status, 2) << c.option << ": " << r.out;
        EXPECT_TRUE(
            contains(r.out, "racer: cannot read " + c.what + ": " + fifo.string() + " is a FIFO, not a regular file"))
            << r.out;
    }
    std::filesystem::remove(fifo);
    std::filesystem::remove(tempFile("fifo-prefs.json"));
}

TEST(RacerPreferences, DamagedFileIsSetAsideWithTheWarningShown) {
    const auto prefs = tempFile("damaged-prefs.json");
    const auto aside = std::filesystem::path(prefs) += ".damaged";
    std::filesystem::remove(aside);
    for (const std::string& text : {std::string("not json"), deepJson("NameCollected")}) {
        std::ofstream(prefs) << text;
        std::filesystem::remove(aside);
        Result r = runRacer("--headless --scene timeChallenge --seconds 1 --prefs " + prefs.string());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "log Warning Preferences file " + prefs.string() + " is damaged (")) << r.out;
        EXPECT_TRUE(contains(r.out, "set aside as " + aside.string())) << r.out;
        EXPECT_EQ(fileText(aside), text);
    }
    std::filesystem::remove(prefs);
    std::filesystem::remove(aside);
}

// Serves the agent lookup and the verification with the replies given.
class ScriptedAdService : public devserver::RouteModule {
public:
    ScriptedAdService(std::string agentReply, std::string verifyReply)
        : agentReply_(std::move(agentReply)), verifyReply_(std::move(verifyReply)) {}
    void mount(devserver::Routes& routes) override {
        routes.get(devserver::kAgentInfoPath, [this](const devserver::Request&, devserver::Response& res) {
            res.set_content(agentReply_, "application/json");
        });
        routes.post(devserver::kVerifyClientPath, [this](const devserver::Request&, devserver::Response& res) {
            res.set_content(verifyReply_, "application/json");
        });
    }

private:
    const std::string agentReply_, verifyReply_;
};

TEST(RacerProgram, DeeplyNestedJsonIsRefusedWithTheLimitNotACrash) {
    const std::string goodAgent = R"({"agent": "TestAgent/1.0", "locationInfo": {"ip": "198.51.100.4"}})";
    const std::string goodVerify =
        R"({"success": true, "payload": {"DSPEndpoints": ["http://127.0.0.1:9/bid"], "title": "t"}})";
    struct Case {
        const char* name;
        std::string settings, agentReply, verifyReply;
        bool verify;  // adkit verify, else a game run with --adkit-settings
    };
    const std::string settings = R"({"GameID": "demo-game", "ClientId": "demo-client"})";
    const std::vector<Case> cases = {
        {"settings asset of a game run", deepJson("GameID"), goodAgent, goodVerify, false},
        {"settings asset of adkit verify", deepJson("GameID"), goodAgent, goodVerify, true},
        {"verification reply", settings, goodAgent, deepJson("payload"), true},
    };
    const auto file = tempFile("deep-settings.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devserver::DevServer server;
        server.mount(std::make_unique<ScriptedAdService>(c.agentReply, c.verifyReply));
        server.start();
        std::ofstream(file) << c.settings;
        const std::string prefs = " --prefs " + tempFile("deep-prefs.json").string();
        Result r = c.verify
                       ? runRacer("adkit verify --settings " + file.string() + " --adkit-base-url " + server.baseUrl())
                       : runRacer("--headless --scene timeChallenge --seconds 1 --adkit-settings " + file.string() +
                                  " --adkit-base-url " + server.baseUrl() + prefs);
        EXPECT_GE(r.status, 1) << r.out;
        EXPECT_LE(r.status, 2) << r.out;
        EXPECT_TRUE(contains(r.out, "JSON nested deeper than 256 levels")) << r.out.substr(0, 2000);
    }
    std::filesystem::remove(file);
    std::filesystem::remove(tempFile("deep-prefs.json"));
}

}  // namespace

namespace {

// The trace's lines alone: "<time> <frame> <kind> <path> <value>".
std::string traceLines(const std::string& out) {
    std::istringstream in(out);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) kept += line + "\n";
    return kept;
}

// A stored lap that the recorded race's second lap beats: the best-lap labels depend on it.
constexpr const char* kStoredLap = R"({"MinSave": 0, "SecSave": 40, "MilliSave": 2.5, "RawTime": 40.25})";
constexpr const char* kNoNetwork = " --adkit-base-url ftp://127.0.0.1:1 --native-ads-url ftp://127.0.0.1:1";

struct Recorded {
    std::filesystem::path file;
    std::string trace;
};

// The demo's three laps of the Time Challenge, from its scene, recorded.
Recorded recordTimeChallenge(const std::string& tag) {
    const auto prefs = tempFile("rec-prefs-" + tag + ".json");
    std::ofstream(prefs) << kStoredLap;
    Recorded r{tempFile("rec-" + tag + ".replay"), ""};
    Result run = runRacer(
        "--headless --scene timeChallenge --autopilot --mode timeChallenge --seconds 135 --seed 4 "
        "--trace --record " +
        r.file.string() + kNoNetwork + " --prefs " + prefs.string());
    EXPECT_EQ(run.status, 0) << run.out.substr(0, 2000);
    EXPECT_TRUE(contains(run.out, "racer: Time Challenge finished.")) << run.out.substr(0, 2000);
    EXPECT_TRUE(contains(run.out, "racer: recorded 8100 frames and ")) << run.out.substr(run.out.size() - 500);
    r.trace = traceLines(run.out);
    std::filesystem::remove(prefs);
    return r;
}

TEST(RacerReplay, PlaybackGivesTheRecordedRacesTraceAndLeavesTheStoreAlone) {
    const Recorded recorded = recordTimeChallenge("same");
    // The player's own store holds another lap: the playback races on the recorded one.
    const auto prefs = tempFile("play-prefs.json");
    const std::string stored = R"({"MinSave": 1, "SecSave": 2, "MilliSave": 3.0, "RawTime": 62.3})";
    std::ofstream(prefs) << stored;
    Result played =
        runRacer("--headless --trace --replay " + recorded.file.string() + kNoNetwork + " --prefs " + prefs.string());
    ASSERT_EQ(played.status, 0) << played.out.substr(0, 2000);
    ASSERT_TRUE(contains(recorded.trace, "HUD/LapPanel/LapCounter \"3\"")) << recorded.trace.substr(0, 2000);
    ASSERT_TRUE(contains(recorded.trace, "HUD/BestLap/Time/Seconds \"40.\"")) << "the stored lap is shown";
    EXPECT_EQ(firstDifference(traceLines(played.out), recorded.trace), "");
    EXPECT_EQ(fileText(prefs), stored);
    // The goal for a race's file; the demo steers anew nearly every frame, a player far less often.
    EXPECT_LT(std::filesystem::file_size(recorded.file), 64u * 1024);
    std::filesystem::remove(prefs);
    std::filesystem::remove(recorded.file);
}

TEST(RacerReplay, DamagedTruncatedOrForeignFilesEndTheRunNamingTheReasonAndKeepTheStoredLap) {
    const Recorded recorded = recordTimeChallenge("bad");
    const std::string good = fileText(recorded.file);
    ASSERT_GT(good.size(), 100u);
    auto patched = [&](std::string_view from, std::string_view to) {
        std::string b = good;
        const auto at = b.find(from);
        EXPECT_NE(at, std::string::npos);
        b.replace(at, from.size(), to);
        return b;
    };
    std::string otherVersion = good;
    otherVersion[8] = 9;
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "truncated replay"},
        {"a text file", "0.5 axis Vertical 1\n", "not a replay file"},
        {"another format version", otherVersion, "a replay of format version 9; this game reads version 1"},
        {"another circuit", patched("Harbour Oval", "Harbour Ovum"),
         "a replay of the circuit 'Harbour Ovum', not 'Harbour Oval'"},
        {"a race this game has not", patched("timeChallenge", "timeChallengf"), "a replay of no race of this game"},
        {"bytes after its end", good + "!", "damaged replay: bytes after the end"},
    };
    const auto prefs = tempFile("bad-replay-prefs.json");
    const auto file = tempFile("bad.replay");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(prefs) << kStoredLap;
        std::ofstream(file, std::ios::binary) << c.bytes;
        Result r = runRacer("--headless --replay " + file.string() + kNoNetwork + " --prefs " + prefs.string());
        EXPECT_EQ(r.status, 2) << r.out.substr(0, 2000);
        EXPECT_TRUE(contains(r.out, "racer: " + file.string() + ": " + c.reason)) << r.out.substr(0, 2000);
        EXPECT_EQ(fileText(prefs), kStoredLap);
    }
    std::filesystem::remove(prefs);
    std::filesystem::remove(file);
    std::filesystem::remove(recorded.file);
}

TEST(RacerReplay, RecordingNeedsARaceAndAPlaybackTakesNoOtherInput) {
    const auto file = tempFile("refused.replay");
    const auto prefs = tempFile("refused-prefs.json");
    Result menu = runRacer("--headless --seconds 1 --record " + file.string() + " --prefs " + prefs.string());
    EXPECT_EQ(menu.status, 2);
    EXPECT_TRUE(contains(menu.out, "racer: --record records a race: start the run at a race scene with --scene"))
        << menu.out;
    EXPECT_FALSE(std::filesystem::exists(file));
    std::ofstream(file) << "x";
    for (const char* other : {"--autopilot", "--scene timeChallenge", "--seed 3", "--fps 30", "--record x.replay"}) {
        Result r = runRacer("--headless --replay " + file.string() + " " + other);
        EXPECT_NE(r.status, 0) << other;
        EXPECT_TRUE(contains(r.out, "excludes")) << other << ": " << r.out;
    }
    std::filesystem::remove(file);
    std::filesystem::remove(prefs);
}

}  // namespace
