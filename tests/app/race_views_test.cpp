// Screenshots of every race in each of the four driving views, at the start (the countdown) and
// mid-race (the autopilot driving), taken by the racer program in its window; and the sun's
// shadows, seen by drawing the start once with them and once without. The pictures stay in the
// build's screenshot folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "race/rules/race_modes.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kViews[] = {"normal", "far", "first-person", "farther"};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

Picture load(const fs::path& png) {
    Picture p;
    int n = 0;
    unsigned char* px = stbi_load(png.c_str(), &p.width, &p.height, &n, 3);
    if (!px) return {};
    p.rgb.assign(px, px + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(px);
    return p;
}

// Distinct colours in a coarse sample of the picture.
size_t distinctColours(const Picture& p) {
    std::set<unsigned> colours;
    for (int y = 0; y < p.height; y += 7)
        for (int x = 0; x < p.width; x += 7) {
            const unsigned char* c = p.at(x, y);
            colours.insert(unsigned(c[0]) << 16 | unsigned(c[1]) << 8 | c[2]);
        }
    return colours.size();
}

class RaceViews : public ::testing::Test {
protected:
    fs::path dir = fs::path(RACER_SCREENSHOT_DIR) / "views";

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
        fs::create_directories(dir);
    }

    // Runs the racer to a screenshot; presses the view button `presses` times first.
    fs::path shoot(const std::string& name, const std::string& args, int presses) {
        const fs::path file = dir / (name + ".png");
        const fs::path input = dir / (name + ".input");
        {
            std::ofstream script(input);
            for (int i = 0; i < presses; ++i) script << 0.2 + 0.2 * i << " click HUD/ViewButton\n";
        }
        const fs::path prefs = dir / (name + ".prefs.json");
        fs::remove(file);
        fs::remove(prefs);
        // At High whatever the renderer (a software one would pick Low).
        const std::string command = std::string(RACER_BINARY) + " --graphics high " + args + " --input " +
                                    input.string() + " --prefs " + prefs.string() + " --screenshot " + file.string() +
                                    " > " + (dir / (name + ".log")).string() + " 2>&1";
        const int st = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << command;
        return file;
    }

    void everyView(const std::string& race) {
        const std::string start = "--scene " + race + " --seconds 1.5";
        // 30 s in: the autopilot is well into its race.
        const std::string mid = "--scene " + race + " --autopilot --mode " + race + " --fps 15 --seconds 30";
        for (int view = 0; view < 4; ++view)
            for (const auto& [moment, args] : {std::pair{"start", start}, {"mid", mid}}) {
                const std::string name = race + "-" + moment + "-" + kViews[view];
                const Picture p = load(shoot(name, args, view));
                ASSERT_GT(p.width, 0) << name << ": no picture";
                EXPECT_GT(distinctColours(p), 32u) << name << ": the picture is (nearly) one colour";
            }
    }
};

// The first race's start, with and without the sun's shadows: with them, the ground round the
// player's car (in the middle of the chase view) is darker in many places.
TEST_F(RaceViews, ShadowsFallWhereTheCarStands) {
    for (const std::string& race : race_modes::sceneNames()) {
        const std::string args = "--scene " + race + " --seconds 1.5";
        const Picture lit = load(shoot(race + "-start-normal-shadows", args, 0));
        const Picture flat = load(shoot(race + "-start-normal-no-shadows", args + " --no-shadows", 0));
        ASSERT_TRUE(lit.width > 0 && lit.width == flat.width && lit.height == flat.height) << race;
        int darker = 0, samples = 0;
        for (int y = lit.height * 4 / 10; y < lit.height * 8 / 10; y += 2)
            for (int x = lit.width / 4; x < lit.width * 3 / 4; x += 2, ++samples) {
                const unsigned char *a = lit.at(x, y), *b = flat.at(x, y);
                if (a[0] + a[1] + a[2] + 30 < b[0] + b[1] + b[2]) ++darker;
            }
        EXPECT_GT(darker, samples / 50) << race << ": no shadow round the player's car";
    }
}

TEST_F(RaceViews, TimeChallenge) { everyView("timeChallenge"); }
TEST_F(RaceViews, BestTimeAttack) { everyView("bestTimeAttack"); }
TEST_F(RaceViews, BestTimeAttackNew) { everyView("bestTimeAttackNew"); }

// The phone's path: the same race drawn through an OpenGL ES 3.0 context.
TEST_F(RaceViews, ThroughOpenGlEs) {
    const Picture p = load(shoot("timeChallenge-start-normal-gles", "--gles --scene timeChallenge --seconds 1.5", 0));
    ASSERT_GT(p.width, 0) << "no picture through OpenGL ES";
    EXPECT_GT(distinctColours(p), 32u);
}

}  // namespace
