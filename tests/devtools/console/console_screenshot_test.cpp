// The console over a race, opened by its key and by the pause panel's log button, in screenshots
// of the racer's window (1280 x 720: the game's console is the upper half). The pictures stay in the
// build folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

int run(const std::string& command) {
    int st = std::system(command.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

struct Share {
    double black = 0;   // of the console's inside: its background
    double bright = 0;  // text
};

// Inside the console's area, left of its scroll bar.
Share consoleShares(const std::filesystem::path& png) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
    if (!px) return {};
    long black = 0, bright = 0, all = 0;
    for (int y = 12; y < h / 2 - 4; ++y)
        for (int x = 12; x < w - 40; ++x) {
            const unsigned char* p =
                px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
            ++all;
            if (p[0] < 8 && p[1] < 8 && p[2] < 8) ++black;
            if (p[0] > 160 && p[1] > 120) ++bright;
        }
    stbi_image_free(px);
    return {static_cast<double>(black) / static_cast<double>(all),
            static_cast<double>(bright) / static_cast<double>(all)};
}

Share shoot(const std::string& name, const std::string& script) {
    const std::filesystem::path dir = RACER_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    const auto input = dir / (name + ".input");
    std::ofstream(input) << script;
    const auto prefs = dir / (name + "-prefs.json");
    std::filesystem::remove(prefs);
    const auto file = dir / (name + ".png");
    std::filesystem::remove(file);
    const std::string command = std::string(RACER_BINARY) +
                                " --graphics high --autopilot --mode timeChallenge --seconds 7 --input " +
                                input.string() + " --prefs " + prefs.string() + " --screenshot " + file.string() +
                                " > " + (dir / (name + ".log")).string() + " 2>&1";
    EXPECT_EQ(run(command), 0) << command;
    EXPECT_TRUE(std::filesystem::exists(file)) << name;
    return consoleShares(file);
}

TEST(ConsoleScreenshots, HiddenAtStartOpenedByItsKeyAndByTheLogButton) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    const Share hidden = shoot("console-hidden", "");
    EXPECT_LT(hidden.black, 0.2) << "the console shows before it is asked for";

    const Share byKey = shoot("console-key", "4 key backslash down\n4.1 key backslash up\n");
    EXPECT_GT(byKey.black, 0.6) << "no console background over the upper half";
    EXPECT_GT(byKey.bright, 0.002) << "no text in the console";

    // The button's first press hides the (already hidden) console, the second shows it.
    const Share byButton = shoot("console-button",
                                 "4 click HUD/PauseButton\n5 click Menus/PausePanel/LogButton\n"
                                 "5.5 click Menus/PausePanel/LogButton\n");
    EXPECT_GT(byButton.black, 0.5) << "no console background over the pause panel";
    EXPECT_GT(byButton.bright, 0.002) << "no text in the console";
}

}  // namespace
