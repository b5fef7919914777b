/*
 * Turns the command line into a RunOptions, or into an exit status when the program should stop at
 * once. Small validators at the top check each text while CLI11 parses, so a bad value is refused
 * before the game starts. Most options write straight into the caller's struct. The GDPR answer
 * and the GPP sections go through local strings first and are converted once parsing has
 * succeeded.
 */
#include "run_options.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "product.hpp"
#include "race/rules/race_modes.hpp"

namespace {

// The longest run --seconds may ask for, about 115 days: at the highest frame rate that is 1e11
// frames, far inside the runners' frame counters.
constexpr double kMaxSeconds = 1e7;

// The whole text is a finite number from `min` to `max` (no nan, inf or overflow).
CLI::Validator finiteNumber(double min, double max) {
    // from_chars stops at the first character it can't use, so "5s" is refused because the end was
    // not reached. "inf" does parse and needs the isfinite test, while "1e999" fails with a range
    // error.
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            double value = 0;
            const char* end = text.data() + text.size();
            auto [at, error] = std::from_chars(text.data(), end, value);
            if (error != std::errc() || at != end || !std::isfinite(value))
                return fmt::format("'{}' is not a finite number", text);
            // Both ends are allowed: --seconds 0 passes and gives a headless run of no frames.
            if (value < min || value > max) return fmt::format("{} is not in the range {} to {}", text, min, max);
            return {};
        },
        fmt::format("NUMBER in [{} - {}]", min, max));
}

// The whole text is a whole number that 64 unsigned bits hold.
CLI::Validator seedNumber() {
    // For an unsigned type from_chars takes no minus sign, so "-1" is refused and does not wrap
    // round to a huge seed. 18446744073709551616, one past the largest value, fails as out of
    // range.
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::uint64_t value = 0;
            const char* end = text.data() + text.size();
            auto [at, error] = std::from_chars(text.data(), end, value);
            if (text.empty() || error != std::errc() || at != end)
                return fmt::format("'{}' is not a whole number from 0 to {}", text,
                                   std::numeric_limits<std::uint64_t>::max());
            // An empty text tells CLI11 that the value passed.
            return {};
        },
        "UINT64");
}

// A file the program can create at its end: not a folder, in a folder that exists.
CLI::Validator fileToWrite() {
    // Checked while parsing, so a mistyped folder shows at once and not after a whole run. Nothing
    // is created or opened here, so a folder without write permission still passes.
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const std::filesystem::path file(text);
            std::error_code error;
            // With an error code the call returns false for a missing path and does not throw. A
            // file that already exists passes too.
            if (text.empty() || std::filesystem::is_directory(file, error))
                return fmt::format("'{}' is not a file name", text);
            // A bare name such as "race.txt" has no parent path, so the current folder is checked
            // instead.
            const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
            if (!std::filesystem::is_directory(folder, error))
                return fmt::format("cannot write {}: there is no folder {}", text, folder.string());
            return {};
        },
        "FILE");
}

// The text passes `check`, which gives the reason it does not (empty when it does).
template <class Check>
CLI::Validator checkedText(Check check, const char* shape) {
    // The check is copied into the lambda, since the validator outlives this call. `shape` is the
    // value description shown in the help.
    return CLI::Validator([check](std::string& text) -> std::string { return check(text); }, shape);
}

}  // namespace

// Gives nothing when the run should go on, else the status to exit with. Options not given leave
// their fields as the caller passed them. After a failed parse `out` may be partly filled, so it
// should not be used then.
std::optional<int> parseRunOptions(int argc, char** argv, RunOptions& out) {
    CLI::App app{"racer: a 3D car-racing game. Without a display, or with --headless, it runs without a window."};
    app.add_flag("--headless", out.headless, "Run without a window");
    app.add_option("--scene", out.scene, "First scene to load (default: the build's scene 0)");
    app.add_option("--seconds", out.seconds, "Stop after T seconds of real (unscaled) frame time")
        ->check(finiteNumber(0, kMaxSeconds));
    // The lower limit matters: the runners divide by this number, so 0 must not get through.
    app.add_option("--fps", out.fps, "Fixed frame time 1/N for headless runs")->check(CLI::Range(1, 10000));
    app.add_option("--fps-cap", out.fpsCap,
                   "Window: the most frames per second when vsync does not hold the frames back (default: the "
                   "display's refresh rate, else 60; 0: uncapped)")
        ->check(CLI::Range(0, 10000));
    app.add_flag("--realtime", out.realtime,
                 "Headless: pace the frames at real time, so network replies arrive at the game time they would "
                 "in a window");
    app.add_option("--prefs", out.prefsFile, "The preference store's file");
    app.add_option("--assets", out.assetsFolder,
                   "The game's assets folder (default: ../share/racer/assets from the program's folder)");
    app.add_option("--seed", out.seed, "Seed of the engine's random source")->check(seedNumber());
    // Only the file's existence is checked here; its content is read later in main, which reports
    // a bad script itself.
    app.add_option("--input", out.inputFile,
                   "Scripted input: '<time> axis <name> <value>', '<time> key <key> down|up', "
                   "'<time> click <object path>', '<time> type <object path> <text>', '<time> tap <x> <y>' "
                   "(screen pixels from the top-left)")
        ->check(CLI::ExistingFile);
    app.add_flag("--trace", out.trace,
                 "Print one line per observable change: <time> <frame> <kind> <object path> <value>");
    app.add_option("--dump-scene", out.dumpSceneFile, "Write the scene hierarchy as JSON at exit")
        ->check(fileToWrite());
    // Used without a window too: main gives both sizes to the engine for the UI layout.
    app.add_option("--width", out.width, "Window width in pixels")->check(CLI::Range(64, 16384));
    app.add_option("--height", out.height, "Window height in pixels")->check(CLI::Range(64, 16384));
    app.add_option("--screenshot", out.screenshotFile, "Render the window and write a PNG after --seconds, then exit")
        ->check(fileToWrite());
    app.add_flag("--autopilot", out.autopilot,
                 "Demo: drive the player's car and press the menus through all modes, then quit");
    // main hands this name to the autopilot without another check, so the list of race scenes is
    // enforced here.
    app.add_option("--mode", out.mode, "With --autopilot: race one mode only")
        ->check(CLI::IsMember(race_modes::sceneNames()));
    app.add_option("--name", out.name, "With --autopilot: the player's name to type");
    app.add_option("--adkit-base-url", out.adkitBaseUrl,
                   "Address of the ad kit's ad service (also $VORSA_ADKIT_BASE_URL)");
    app.add_option("--adkit-settings", out.adkitSettingsFile, "The ad kit's settings asset (JSON)");
    app.add_option("--native-ads-url", out.nativeAdsUrl,
                   fmt::format("Bid endpoint of the native ad network (also ${}; default: the local ad network, {})",
                               product::kNativeAdsUrlVariable, product::kNativeAdsDefaultUrl));
    namespace nativeads = engine::nativeads;
    // Kept as text so that "not given" stays apart from "0". Options hold references to both
    // strings, so they must live until the parse is done.
    std::string gdpr, gppSections;
    app.add_option("--gdpr", gdpr, "Native ads: whether the GDPR applies to the player (regs.gdpr)")
        ->check(CLI::IsMember({"0", "1"}));
    app.add_option("--gdpr-consent", out.privacy.tcfConsent,
                   "Native ads: the player's TCF consent string (user.consent)")
        ->check(
            checkedText([](std::string_view t) { return nativeads::privacyStringError("TCF consent", t); }, "STRING"));
    app.add_option("--us-privacy", out.privacy.usPrivacy,
                   "Native ads: the US privacy string, e.g. 1YNN (regs.us_privacy)")
        ->check(checkedText([](std::string_view t) { return nativeads::usPrivacyError(t); }, "STRING"));
    app.add_option("--gpp", out.privacy.gpp, "Native ads: the player's GPP string (regs.gpp)")
        ->check(checkedText([](std::string_view t) { return nativeads::privacyStringError("GPP", t); }, "STRING"));
    // The list is parsed here for its error alone; the ids are taken from a second parse at the
    // end.
    app.add_option("--gpp-sid", gppSections, "Native ads: the GPP sections that apply, e.g. 2,6 (regs.gpp_sid)")
        ->check(checkedText([](std::string_view t) { return nativeads::parseGppSectionIds(t).error; }, "LIST"));
    app.add_flag("--coppa", out.privacy.coppa,
                 "Native ads: the player is treated as a child (regs.coppa; no device id is sent)");
    app.add_flag("--limit-ad-tracking", out.privacy.limitAdTracking,
                 "Native ads: limit ad tracking for this run, whatever the player chose (device.lmt; no device id)");
    app.add_flag("--test-ads", out.testAds, "Native ads: mark every request as a test, which networks do not bill");
    app.add_flag("--log-page", out.logPage,
                 "Also write every engine log line to the on-screen log page (opened from the pause panel)");
    app.add_flag("--gles", out.gles, "Window: draw through an OpenGL ES 3.0 context, as on phones");
    app.add_flag("--no-shadows", out.noShadows, "Window: draw without the sun's shadows");
    app.add_option("--difficulty", out.difficulty,
                   "The computer drivers' pace for this run: easy, normal or hard (default: the stored setting, "
                   "else normal)")
        ->check(CLI::IsMember({"easy", "normal", "hard"}));
    app.add_option("--graphics", out.graphics,
                   "Window: the 3D scene's quality, kept in the preferences (auto: low under a software renderer, "
                   "else high; clears the kept choice)")
        ->check(CLI::IsMember({"low", "medium", "high", "auto"}));

    // The option is kept in a variable because --replay has to exclude it further down.
    CLI::Option* record =
        app.add_option("--record", out.recordFile,
                       "Record the race (the run must start at a race scene: --scene) as a replay in FILE at the "
                       "run's end")
            ->check(fileToWrite());
    CLI::Option* replay =
        app.add_option("--replay", out.replayFile,
                       "Play back a replay: its race, seed, frame rate and input, headless or in the window")
            ->check(CLI::ExistingFile);
    // A replay brings its own scene, seed, frame rate, input and pace, so giving these as well
    // would contradict it. get_option throws for an unknown name, so each option listed must be
    // added before this loop.
    for (const char* name : {"--scene", "--seed", "--fps", "--input", "--autopilot", "--difficulty"})
        replay->excludes(app.get_option(name));
    replay->excludes(record);

    CLI::App* adkit = app.add_subcommand("adkit", "Ad kit tooling");
    CLI::App* verify = adkit->add_subcommand(
        "verify", "Fill the device fields, verify the publisher at the ad service, save the settings");
    // Writes the same field as --adkit-settings, so main has one path to look at whichever form
    // was used.
    verify->add_option("--settings", out.adkitSettingsFile, "The settings asset to prepare");
    // "racer adkit" without a further command is an error and does not start the game.
    adkit->require_subcommand(1);
    // Lets the main program's options follow the subcommand, as in "racer adkit verify
    // --adkit-base-url ...". Both levels need it, since an option unknown to verify is passed up
    // to adkit first and then to the program.
    adkit->fallthrough();
    verify->fallthrough();
    try {
        app.parse(argc, argv);
        out.adkitVerify = verify->parsed();
        // Without --gdpr the field is left alone; "0" sets it to false, which is an answer and not
        // the same as none.
        if (!gdpr.empty()) out.privacy.gdprApplies = gdpr == "1";
        // The validator has already accepted this text, so only the ids are needed: "2,6" gives
        // the sections 2 and 6.
        if (!gppSections.empty()) out.privacy.gppSectionIds = nativeads::parseGppSectionIds(gppSections).ids;
    } catch (const CLI::ParseError& e) {
        // Asking for help also arrives as a ParseError. exit prints the help or the error message
        // and gives 0 for help, another number for a real error.
        return app.exit(e);
    }
    return std::nullopt;
}
