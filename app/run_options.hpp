#pragma once
// The racer program's command line.

#include <optional>
#include <string>

#include "engine/nativeads/privacy.hpp"

struct RunOptions {
    bool headless = false;
    std::string scene;              // empty: the build's scene 0
    std::optional<double> seconds;  // stop after this much real frame time
    int fps = 60;                   // headless: fixed frame time 1/fps
    bool realtime = false;          // headless: pace the frames at real time
    std::optional<int> fpsCap;      // window without vsync: frames per second (0: uncapped)
    std::string prefsFile;
    std::string assetsFolder;  // empty: <program's folder>/../share/racer/assets
    std::optional<unsigned long long> seed;
    std::string inputFile;
    bool trace = false;
    std::string dumpSceneFile;
    std::string screenshotFile;
    int width = 1280;  // the window's size in pixels (headless: the screen size the UI lays out for)
    int height = 720;
    std::string adkitBaseUrl;            // overrides the ad service address of the settings and environment
    std::string adkitSettingsFile;       // the ad kit's settings asset (default: in the game's assets)
    bool adkitVerify = false;            // `racer adkit verify`: prepare the settings asset and exit
    std::string nativeAdsUrl;            // the native ad network's bid endpoint; empty: environment, else default
    engine::nativeads::Privacy privacy;  // the privacy signals of the native ad requests (--gdpr and the rest)
    bool testAds = false;                // the native ad requests are marked as tests
    bool autopilot = false;              // the demo drives and presses the menus
    std::string mode;                    // with --autopilot: race this mode only
    std::string name = "Autopilot";      // with --autopilot: the name typed on the first screen
    bool logPage = false;                // every engine log line also goes to the on-screen log page
    bool gles = false;                   // window: an OpenGL ES 3.0 context, as on phones
    bool noShadows = false;              // window: the sun casts no shadows
    std::string difficulty;              // "easy", "normal" or "hard" for this run; empty: the stored one
    std::string graphics;                // window: "low", "medium", "high" or "auto"; empty: the stored choice
    std::string recordFile;              // the run's input is kept there as a replay at its end
    std::string replayFile;              // a replay to play back, with the race it was recorded from
};

// Parses argv; on --help or an error prints and returns the exit status to end with.
[[nodiscard]] std::optional<int> parseRunOptions(int argc, char** argv, RunOptions& out);
