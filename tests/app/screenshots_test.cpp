// One screenshot per screen of the game, taken by the racer program in its window (run under a
// virtual display where there is none). The pictures stay in the build folder as artefacts.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <nlohmann/json.hpp>

#include "tools/devserver/ad_service.hpp"
#include "tools/devserver/bidder.hpp"
#include "tools/devserver/dev_server.hpp"
#include "tools/devserver/server_config.hpp"

namespace {

// The pictures are drawn at High whatever the renderer (a software one would pick Low).
const std::string kRacer = std::string(RACER_BINARY) + " --graphics high";

int run(const std::string& command) {
    int st = std::system(command.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Distinct colours in a coarse sample of the picture.
size_t distinctColours(const std::filesystem::path& png) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
    if (!px) return 0;
    std::set<unsigned> colours;
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 7) {
            const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
            colours.insert(unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]);
        }
    stbi_image_free(px);
    return colours.size();
}

TEST(Screenshots, EveryScreenShowsAPicture) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    const std::filesystem::path dir = RACER_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    const std::string prefs = (dir / "prefs.json").string();
    std::filesystem::remove(prefs);
    struct Shot {
        const char* name;
        const char* args;
    };
    // Frame times are fixed while a screenshot is taken, so each picture is the same every run.
    const Shot shots[] = {
        {"name-entry", "--scene NameEntry --seconds 1"},
        {"mode-selection", "--scene ModeSelection --seconds 1"},
        {"race", "--scene timeChallenge --seconds 6"},
        // From the grid of the long circuit: the 728x90 banner on the right, the 300x250 further on.
        {"race-billboards", "--scene bestTimeAttackNew --seconds 2"},
        {"results", "--autopilot --mode bestTimeAttack --fps 15 --seconds 43"},
    };
    for (const Shot& s : shots) {
        const auto file = dir / (std::string(s.name) + ".png");
        std::filesystem::remove(file);
        const std::string command = kRacer + " " + s.args + " --prefs " + prefs + " --screenshot " + file.string() +
                                    " > " + (dir / (std::string(s.name) + ".log")).string() + " 2>&1";
        ASSERT_EQ(run(command), 0) << command;
        ASSERT_TRUE(std::filesystem::exists(file)) << s.name;
        EXPECT_GT(distinctColours(file), 8u) << s.name << ": the picture is (nearly) one colour";
    }
}

// The race's start at Low (as a software renderer picks it) shows the same scene as at High, its
// 3D scene drawn smaller and upscaled under an interface at the window's size: the pictures are
// near alike over the whole window, but not the same.
TEST(Screenshots, LowShowsTheSameRaceOverTheWholeWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    const std::filesystem::path dir = RACER_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    struct Picture {
        int w = 0, h = 0;
        std::vector<unsigned char> rgb;
    };
    const auto shoot = [&](const char* preset) {
        const auto file = dir / (std::string("race-") + preset + ".png");
        const auto prefs = dir / (std::string("race-") + preset + "-prefs.json");
        std::filesystem::remove(file);
        std::filesystem::remove(prefs);
        const std::string command = std::string(RACER_BINARY) + " --graphics " + preset +
                                    " --scene timeChallenge --seconds 6 --prefs " + prefs.string() + " --screenshot " +
                                    file.string() + " > " + (dir / (std::string("race-") + preset + ".log")).string() +
                                    " 2>&1";
        EXPECT_EQ(run(command), 0) << command;
        Picture p;
        int n = 0;
        if (unsigned char* px = stbi_load(file.c_str(), &p.w, &p.h, &n, 3)) {
            p.rgb.assign(px, px + static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 3);
            stbi_image_free(px);
        }
        return p;
    };
    const Picture low = shoot("low"), high = shoot("high");
    ASSERT_EQ(std::make_pair(low.w, low.h), std::make_pair(1280, 720));
    ASSERT_EQ(std::make_pair(high.w, high.h), std::make_pair(1280, 720));
    EXPECT_NE(low.rgb, high.rgb) << "Low drew the same picture as High";
    // Mean difference per channel, over each quarter of the window: a scene or interface drawn
    // into a corner only, or another scene, is far off in one of them.
    for (int quarter = 0; quarter < 4; ++quarter) {
        const int x0 = quarter % 2 * 640, y0 = quarter / 2 * 360;
        double total = 0;
        for (int y = y0; y < y0 + 360; ++y)
            for (int x = x0; x < x0 + 640; ++x)
                for (int c = 0; c < 3; ++c) {
                    const size_t i = (static_cast<size_t>(y) * 1280 + static_cast<size_t>(x)) * 3 + c;
                    total += std::abs(int(low.rgb[i]) - int(high.rgb[i]));
                }
        EXPECT_LT(total / (640.0 * 360 * 3), 6.0) << "quarter " << quarter;
    }
}

// Width and height of a PNG; 0 x 0 when it cannot be read.
std::pair<int, int> pictureSize(const std::filesystem::path& png) {
    int w = 0, h = 0, n = 0;
    if (!stbi_info(png.c_str(), &w, &h, &n)) return {0, 0};
    return {w, h};
}

// Whether the scene dump has `path` active in hierarchy (it and every parent active).
bool shownInDump(const std::filesystem::path& dump, const std::string& path) {
    std::ifstream in(dump);
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) return false;
    for (std::string p = path; !p.empty();
         p = p.substr(0, p.find_last_of('/') == std::string::npos ? 0 : p.find_last_of('/'))) {
        bool active = false;
        for (const auto& o : doc["objects"])
            if (o["path"] == p) active = o["active"].get<bool>();
        if (!active) return false;
    }
    return true;
}

// A race on the window shapes of a wide screen, an old 4:3 one and a phone held upright, and the
// two confirmations over the pause menu and the results panel. Where each element lies on each
// shape is checked from the layout itself by the scene tests (hud_layout_test.cpp); these are
// the pictures to look at, and each must have the window's size and show its dialog.
TEST(Screenshots, RaceOnEveryWindowShapeAndTheConfirmations) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    const std::filesystem::path dir = RACER_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    const std::string prefs = (dir / "shapes-prefs.json").string();
    const auto script = [&](const char* name, const char* text) {
        const auto file = dir / name;
        std::ofstream(file) << text;
        return file.string();
    };
    const std::string pause =
        script("leave-confirmation.input", "4.5 click HUD/PauseButton\n4.8 click Menus/PausePanel/MenuButton\n");
    const std::string leave = script("return-confirmation.input", "118.6 click Menus/RaceEndedPanel/ReturnButton\n");
    struct Shot {
        std::string name;
        std::string args;
        int width, height;
        const char* dialog;  // shown in the picture, or nullptr
    };
    const Shot shots[] = {
        {"race-1280x720", "--scene bestTimeAttack --seconds 6", 1280, 720, nullptr},
        {"race-800x600", "--scene bestTimeAttack --seconds 6", 800, 600, nullptr},
        {"race-720x1280", "--scene bestTimeAttack --seconds 6", 720, 1280, nullptr},
        {"leave-confirmation", "--scene timeChallenge --seconds 5.5 --input " + pause, 1280, 720,
         "Menus/ConfirmationPanel"},
        {"return-confirmation", "--autopilot --mode bestTimeAttack --fps 15 --seconds 119.1 --input " + leave, 1280,
         720, "Menus/ConfirmationPanelRestart"},
    };
    for (const Shot& s : shots) {
        const auto file = dir / (s.name + ".png");
        const auto dump = dir / (s.name + ".json");
        std::filesystem::remove(file);
        std::filesystem::remove(prefs);
        const std::string command = kRacer + " " + s.args + " --width " + std::to_string(s.width) + " --height " +
                                    std::to_string(s.height) + " --prefs " + prefs + " --screenshot " + file.string() +
                                    " --dump-scene " + dump.string() + " > " + (dir / (s.name + ".log")).string() +
                                    " 2>&1";
        ASSERT_EQ(run(command), 0) << command;
        ASSERT_TRUE(std::filesystem::exists(file)) << s.name;
        EXPECT_EQ(pictureSize(file), std::make_pair(s.width, s.height)) << s.name;
        EXPECT_GT(distinctColours(file), 8u) << s.name << ": the picture is (nearly) one colour";
        if (s.dialog) {
            EXPECT_TRUE(shownInDump(dump, s.dialog)) << s.name << ": " << s.dialog << " is not shown";
        }
    }
}

// The grid of the long circuit with the local ad service and bidder of the example configuration
// behind the kit: the 728x90 banner shows the bidder's creative. The screenshot is taken late
// enough for the ad timeline (4 s of game time) and the exchanges to be done.
TEST(Screenshots, RaceWithCreativesOnTheBillboards) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    const std::filesystem::path dir = RACER_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    auto config = devserver::ServerConfig::load(std::string(RACER_SOURCE_DIR) + "/tools/devserver/example-config.json");
    devserver::DevServer server;
    server.mount(std::make_unique<devserver::AdService>(std::move(config.adService)));
    server.mount(std::make_unique<devserver::Bidder>(std::move(config.bidder)));
    server.start();

    const auto settings = dir / "creatives-settings.json";
    std::filesystem::copy_file(std::string(RACER_SOURCE_DIR) + "/assets/adkit/PersistantData.json", settings,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string kit = " --adkit-settings " + settings.string() + " --adkit-base-url " + server.baseUrl();
    ASSERT_EQ(run(std::string(RACER_BINARY) + " adkit verify --settings " + settings.string() + " --adkit-base-url " +
                  server.baseUrl() + " > " + (dir / "creatives-verify.log").string() + " 2>&1"),
              0);

    const auto file = dir / "race-creatives.png";
    const auto dump = dir / "race-creatives.json";
    std::filesystem::remove(file);
    const std::string command = kRacer + " --scene bestTimeAttackNew --seconds 5" + kit + " --prefs " +
                                (dir / "creatives-prefs.json").string() + " --screenshot " + file.string() +
                                " --dump-scene " + dump.string() + " > " + (dir / "race-creatives.log").string() +
                                " 2>&1";
    ASSERT_EQ(run(command), 0) << command;
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(distinctColours(file), 8u);
    // The dump says which billboard shows what.
    std::ifstream in(dump);
    const auto doc = nlohmann::json::parse(in);
    bool shown = false;
    for (const auto& o : doc["objects"])
        if (o["path"].get<std::string>().ends_with("/Billboard 728x90"))
            for (const auto& c : o["components"])
                if (c["type"] == "MeshRenderer" && c["enabled"] == true &&
                    c["texture"] == server.baseUrl() + "/bidder/creative/728x90/0/0.png")
                    shown = true;
    EXPECT_TRUE(shown) << "no 728x90 billboard shows the bidder's creative";
}

}  // namespace
