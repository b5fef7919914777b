// One screenshot per screen of the game, taken by the racer program in its window (run under a
// virtual display where there is none). The pictures stay in the build folder as artefacts.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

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
        {"results", "--autopilot --mode bestTimeAttack --fps 15 --seconds 46"},
    };
    for (const Shot& s : shots) {
        const auto file = dir / (std::string(s.name) + ".png");
        std::filesystem::remove(file);
        const std::string command = std::string(RACER_BINARY) + " " + s.args + " --prefs " + prefs + " --screenshot " +
                                    file.string() + " > " + (dir / (std::string(s.name) + ".log")).string() + " 2>&1";
        ASSERT_EQ(run(command), 0) << command;
        ASSERT_TRUE(std::filesystem::exists(file)) << s.name;
        EXPECT_GT(distinctColours(file), 8u) << s.name << ": the picture is (nearly) one colour";
    }
}

}  // namespace
