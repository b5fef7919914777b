// racer: the game's program. With a display it opens the window; without one, or with
// --headless, it runs the same game headless.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>

#include "adkit_setup.hpp"
#include "assets_root.hpp"
#include "autopilot.hpp"
#include "devtools/logpage/game_log.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/input_script.hpp"
#include "engine/physics/physics_world.hpp"
#include "headless_runner.hpp"
#include "product.hpp"
#include "race/replay/replay_player.hpp"
#include "race/replay/replay_recorder.hpp"
#include "race/rules/race_modes.hpp"
#include "race/vehicles/difficulty.hpp"
#include "replay_setup.hpp"
#include "run_options.hpp"
#include "scene_dump.hpp"
#include "scenes/scenes.hpp"
#include "window_module.hpp"

namespace {

// A variable that is set but empty counts as no display, so the first character is tested after
// the null check. Only the environment is read; no connection to a display is tried here.
bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// The default branch takes every type but Warning and Log, so a log type added later shows in red
// until it gets a case of its own.
engine::Color logPageColor(engine::LogType type) {
    switch (type) {
        case engine::LogType::Warning: return {1, 0.75f, 0.3f, 1};
        case engine::LogType::Log: return engine::Color::white();
        default: return {1, 0.4f, 0.4f, 1};
    }
}

// Returns the status as well as printing, so main can write "return fail(reason)". Status 2 means
// the run was refused or broke off; status 1 is kept for a window module that did not open and for
// an autopilot that gave up.
int fail(const std::string& message) {
    std::fprintf(stderr, "racer: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    // A status comes back for --help as well as for bad options, so a value here does not always
    // mean failure.
    if (auto status = parseRunOptions(argc, argv, options)) return *status;
    const AssetsRoot assets = findAssetsRoot(options.assetsFolder, argc > 0 ? argv[0] : nullptr);
    // The verify tool needs the assets only for its default settings file.
    const bool needAssets = !options.adkitVerify || options.adkitSettingsFile.empty();
    if (needAssets && assets.folder.empty()) return fail(assets.error);
    const auto settingsFile = adkitSettingsFile(options.adkitSettingsFile, assets.folder);
    // The verify tool ends the program here, before an engine, a preference store or a scene
    // exists.
    if (options.adkitVerify) return runAdkitVerify(settingsFile, options.adkitBaseUrl);

    // A replay sets the race, its seed and frame rate, and the values it starts from.
    std::optional<replay::Replay> played;
    if (!options.replayFile.empty()) {
        try {
            played = replay::load(options.replayFile);
        } catch (const replay::ReplayError& e) {
            return fail(e.what());
        }
        // A replay can load well and still name a mode this game lacks. The mode becomes the first
        // scene just below, so it is checked first.
        if (!race_modes::find(played->mode)) return fail(options.replayFile + ": a replay of no race of this game");
        // These three overwrite no choice of the player's, since --replay excludes --scene, --seed
        // and --fps.
        options.scene = played->mode;
        options.seed = played->seed;
        options.fps = played->fps;
    }
    // A recorded run is seeded, so that its replay can be.
    if (!options.recordFile.empty() && !options.seed) options.seed = std::random_device{}();

    // Declared after `options` and `played`, so it is destroyed before them; the replay player's
    // pointer into `played` holds for the engine's whole life.
    engine::Engine engine;
    engine.extension<engine::PhysicsWorld>();  // goes after every object, so the bodies can leave it
    product::describe(engine.application());
    engine.application().assetsRoot = assets.folder;
    if (options.seed) engine.random().seed(*options.seed);
    const std::filesystem::path prefsFile = options.prefsFile.empty()
                                                ? engine::Prefs::defaultFile(product::kPrefsVariable, product::kFolder)
                                                : std::filesystem::path(options.prefsFile);
    // The printer comes first, so a warning of the store's load (a damaged file set aside) shows.
    auto logToStdout = engine.log().subscribe([](const std::string& message, const std::string&, engine::LogType type) {
        std::printf("log %s %s\n", engine::logTypeName(type), message.c_str());
    });
    // The log page shows only what is written to it; developers can have the engine log there too.
    engine::Log::Subscription logToPage;
    // The subscription is kept in a variable outside the if, so it lasts for the run and not just
    // for this statement.
    if (options.logPage)
        logToPage = engine.log().subscribe([](const std::string& message, const std::string&, engine::LogType type) {
            GameLog::Log(message, logPageColor(type));
        });
    try {
        // A playback keeps the player's store as it is: it races on a store of its own, in memory.
        if (played) {
            // No file is given to this store, so the recorded start values put in next are what
            // the race finds there.
            engine.setPrefs(std::make_unique<engine::Prefs>(&engine.log()));
            putStartValues(engine.prefs(), played->start);
        } else {
            engine.setPrefs(std::make_unique<engine::Prefs>(prefsFile, &engine.log()));
        }
    } catch (const engine::PrefsError& e) {
        return fail(e.what());
    }
    // Must come before raceStartValues below, which records the pace in force and not just the
    // stored one. Without --difficulty nothing is parsed and the stored setting stands.
    if (const auto level = difficulty::parse(options.difficulty)) difficulty::overrideForRun(engine, *level);
    // A string_view need not end in a null character, so the line is printed with its length.
    if (options.trace)
        engine.setTraceSink(
            [](std::string_view line) { std::printf("%.*s\n", static_cast<int>(line.size()), line.data()); });

    VorsaSdkScript::PersistantData adkitSettings;
    try {
        adkitSettings = loadAdkitSettings(engine, settingsFile, options.adkitBaseUrl);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // The context keeps a pointer, not a copy, so `adkitSettings` must stay in place while scenes
    // use it.
    engine.extension<scenes::SceneContext>().adkitSettings = &adkitSettings;

    scenes::registerAll(engine.scenes());
    if (engine.scenes().count() == 0) return fail("the build has no scenes");
    // name(0) needs at least one scene, which the count check above ensures.
    std::string first = options.scene.empty() ? engine.scenes().name(0) : options.scene;
    if (!engine.scenes().indexOf(first)) return fail("unknown scene '" + first + "'");
    // Checked before the run, so nobody drives a whole race that could not be saved.
    if (!options.recordFile.empty() && !race_modes::find(first))
        return fail("--record records a race: start the run at a race scene with --scene");

    std::optional<engine::InputScript> script;
    try {
        // Loaded before the window opens, so a bad script ends the run without one.
        if (!options.inputFile.empty()) script = engine::InputScript::load(options.inputFile);
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    bool windowed = !options.headless && haveDisplay();
    if (!options.screenshotFile.empty() && !windowed)
        return fail(
            "--screenshot needs a window: a display and no --headless (without one: xvfb-run -a -s "
            "'-screen 0 1280x720x24' racer ...)");
    // Said only when the player did not ask for headless, since the switch would otherwise go
    // unexplained.
    if (!options.headless && !windowed) std::printf("racer: no display found, running headless\n");
    WindowModule window;
    if (windowed) {
        window = openWindowModule(programFolder(argc > 0 ? argv[0] : nullptr));
        if (!window.entry) {
            std::fprintf(stderr, "racer: %s\n", window.error.c_str());
            return 1;
        }
    }
    // An empty text means the setup was accepted; otherwise it holds the reason.
    if (std::string refused = configureNativeAds(engine, options, windowed); !refused.empty()) return fail(refused);

    Autopilot* autopilot = nullptr;
    if (options.autopilot) {
        engine::Engine::BuildScope scope(engine);
        // Created before the first scene loads. Its awake keeps it across scene loads, so one
        // driver goes through the menus and all its races.
        autopilot = &engine.createObject("Autopilot").addComponent<Autopilot>();
        autopilot->playerName = options.name;
        autopilot->modes = options.mode.empty() ? race_modes::sceneNames() : std::vector<std::string>{options.mode};
    }
    replay::Player* player = nullptr;
    if (played) {
        engine::Engine::BuildScope scope(engine);
        player = &engine.createObject("ReplayPlayer").addComponent<replay::Player>();
        player->replay = &*played;
    }
    std::optional<replay::Recorder> recorder;
    // A scene that cannot be built (a damaged circuit file, say) ends the run with its reason.
    try {
        // The window reports its own size once open; a headless run lays its UI out for this one.
        engine.application().screenWidth = options.width;
        engine.application().screenHeight = options.height;
        // Taken before the scene loads, so the replay holds what the race started from, whatever
        // the scene writes afterwards.
        const std::vector<replay::StartValue> startValues = raceStartValues(engine);
        engine.loadSceneNow(first);
        const std::string& circuit = engine.extension<scenes::SceneContext>().circuit;
        if (played) replay::expectRace(*played, options.replayFile, circuit, first);
        // The seed can be dereferenced because a recorded run without --seed was given a random
        // one above.
        if (!options.recordFile.empty())
            recorder.emplace(engine, replay::Replay{.circuit = circuit,
                                                    .mode = first,
                                                    .seed = *options.seed,
                                                    .fps = options.fps,
                                                    .start = startValues});
        // A replay's input goes in before each frame until its frames have run.
        std::function<bool()> beforeFrame;
        // Returning false ends a headless run before the next engine step, so no frame runs past
        // the replay's last one.
        if (player)
            beforeFrame = [player] {
                if (player->finished()) return false;
                player->beforeFrame();
                return true;
            };
        if (windowed) {
            WindowRun run;
            run.fps = options.fps;
            run.width = options.width;
            run.height = options.height;
            // An absent cap becomes -1 because 0 is a valid choice and means uncapped.
            run.fpsCap = options.fpsCap.value_or(-1);
            run.seconds = options.seconds.value_or(-1);
            run.screenshotFile = options.screenshotFile;
            run.input = script ? &*script : nullptr;
            run.gles = options.gles;
            run.shadows = !options.noShadows;
            run.graphics = options.graphics;
            // A replay stores one frame rate and a count of frames, so a recorded or replayed race
            // needs the same frame time in a window too.
            run.fixedFrames = played || recorder;
            run.beforeFrame = beforeFrame;
            // A failed window run leaves here, so neither the replay nor the scene dump is
            // written.
            if (int status = window.entry->run(engine, run)) return status;
        } else {
            HeadlessRun run;
            run.fps = options.fps;
            run.seconds = options.seconds.value_or(-1);
            run.input = script ? &*script : nullptr;
            run.realtime = options.realtime;
            run.beforeFrame = beforeFrame;
            // The frame count is seconds times fps, plus a millionth, cut to a whole number. For
            // 0.29 s at 100 fps the product is 28.999999999999996, and the small addition makes it
            // 29 frames instead of 28.
            runHeadless(engine, run);
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    if (recorder) {
        // Copied out first, because the reset on the next line destroys the recorder.
        const replay::Replay recorded = recorder->replay();
        recorder.reset();
        if (std::string error = replay::save(options.recordFile, recorded); !error.empty()) return fail(error);
        std::printf("racer: recorded %lld frames and %zu input changes in %s\n",
                    static_cast<long long>(recorded.frames), recorded.events.size(), options.recordFile.c_str());
    }
    if (!options.dumpSceneFile.empty()) {
        try {
            writeSceneDump(engine, options.dumpSceneFile);
        } catch (const std::exception& e) {
            return fail(e.what());
        }
    }
    std::fflush(stdout);
    // A script can tell from status 1 that the demo gave up; a run without the autopilot gives 0.
    return autopilot && autopilot->failed ? 1 : 0;
}
