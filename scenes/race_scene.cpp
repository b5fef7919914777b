/*
 * Assembles a complete race from a RaceSetup: the circuit file is loaded, sampled and built, then
 * cars go on its grid, cameras on the player's car, and displays, sounds, menus and the start
 * sequence on top. The order matters, since each stage takes pointers or references to objects
 * made by earlier ones, and the countdown, which refers to the clock, sounds, music and start
 * managers, comes last. Scripts are joined by setting their public fields here. The returned
 * RaceScene carries the pointers each race needs to add its own rules and finish sequence.
 */
#include "scenes/race_scene.hpp"

#include <fmt/format.h>

#include "engine/audio/synth.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/ui/axis_touch_button.hpp"
#include "engine/ui/image.hpp"
#include "race/cameras/camera_controller.hpp"
#include "race/cameras/camera_mode.hpp"
#include "race/cameras/fps_cam_tracker.hpp"
#include "race/cameras/minimap.hpp"
#include "race/cameras/rotate_finish.hpp"
#include "race/rules/count_down.hpp"
#include "race/rules/lap_time_manager.hpp"
#include "race/rules/race_state.hpp"
#include "race/vehicles/ai_car_control_manager.hpp"
#include "race/vehicles/car_control_manager.hpp"
#include "race/vehicles/reverse.hpp"
#include "scenes/scenes.hpp"
#include "scenes/ui_builder.hpp"

namespace scenes {

using engine::Color;
using engine::Vector3;

namespace {

constexpr Color kPanel{0.05f, 0.07f, 0.12f, 0.88f};
// This table and the two below are read with the same index, one entry per AI car, so
// RaceSetup::aiCars may be at most 3. A fourth car needs an entry in all of them, and a fourth
// slot in RaceScene::aiResults.
constexpr Color kAiPaint[] = {{0.95f, 0.75f, 0.1f, 1}, {0.15f, 0.75f, 0.35f, 1}, {0.6f, 0.3f, 0.85f, 1}};
const char* const kAiNames[] = {"AI_1", "AI_2", "AI_3"};
const char* const kAiSensorTags[] = {"AI1", "AI2", "AI3"};

// The driving and finish views look out at the sky.
engine::Camera& camera(engine::Engine& e, const char* name, engine::GameObject* parent = nullptr) {
    auto& cam = e.createObject(name, parent).addComponent<engine::Camera>();
    // The minimap is made by this helper too and replaces this with a solid colour afterwards.
    cam.clearFlags = engine::CameraClearFlags::Skybox;
    return cam;
}

// Besides setting up the follower, it places the camera behind the car at once, so the view starts
// in position instead of travelling there from the origin. With distance 6.4 and height 1.4 it
// stands 6.4 back along the car's heading and 1.4 up, looking at the car.
cameraController& chaseCamera(engine::Engine& e, const char* name, engine::Transform& car, float distance,
                              float height) {
    auto& cam = camera(e, name);
    auto& chase = cam.gameObject().addComponent<cameraController>();
    chase.car = &car;
    chase.distance = distance;
    chase.height = height;
    cam.gameObject().transform().setPosition(car.position() - car.forward() * distance + Vector3{0, height, 0});
    cam.gameObject().transform().lookAt(car.position());
    return chase;
}

// Three labels side by side for a lap time: minutes, seconds, tenths.
LapLabels lapLabels(engine::Engine& e, engine::GameObject& parent, const char* name, engine::Vector2 anchor,
                    engine::Vector2 at, int fontSize) {
    auto& row = e.createObject(name, &parent);
    LapLabels l;
    // Columns scale with the font. At size 34 one is 54.4 wide, so a row starting at 10 has
    // seconds at 64.4 and tenths at 118.8; the tenths column is three wide and ends at 282, inside
    // the 300 wide timer panel.
    const float w = static_cast<float>(fontSize) * 1.6f;
    l.minutes = &ui::label(e, row, "Minutes", "00\"", {anchor, {at.x, at.y}, {w, 44}}, fontSize).gameObject();
    l.seconds = &ui::label(e, row, "Seconds", "00.", {anchor, {at.x + w, at.y}, {w, 44}}, fontSize).gameObject();
    // Left-aligned, unlike the other two, so the digits begin right behind the seconds' dot;
    // without wrapping, a longer number stays on the one line.
    auto& tenths = ui::label(e, row, "Millis", "0", {anchor, {at.x + 2 * w, at.y}, {w * 3, 44}}, fontSize,
                             engine::TextAnchor::MiddleLeft);
    tenths.wrap = false;
    l.tenths = &tenths.gameObject();
    return l;
}

// The four driving pads feed named input axes rather than the car itself, while the reverse pad is
// tied to the player's `controls` directly.
void buildTouchControls(engine::Engine& e, engine::GameObject& hud, MovementControls& controls) {
    auto& pad = e.createObject("DriveControls", &hud);
    struct Control {
        const char* name;
        const char* caption;
        const char* axis;
        float value;
        engine::Vector2 anchor, at;
    };
    // Opposite pads share an axis with values -1 and 1. In each pair the positions differ by 140
    // and a pad is 120 wide, which leaves 20 between them.
    const Control list[] = {
        {"LeftButton", "<", "Horizontal", -1, {0, 0}, {30, 30}},
        {"RightButton", ">", "Horizontal", 1, {0, 0}, {170, 30}},
        {"BrakeButton", "Brake", "Vertical", -1, {1, 0}, {-170, 30}},
        {"ThrottleButton", "Go", "Vertical", 1, {1, 0}, {-30, 30}},
    };
    for (const Control& c : list) {
        auto& b = ui::panel(e, pad, c.name, {c.anchor, c.at, {120, 120}}, {1, 1, 1, 0.25f});
        ui::label(e, b, "Text", c.caption, ui::kFill, 30);
        auto& touch = b.addComponent<engine::ui::AxisTouchButton>();
        touch.axisName = c.axis;
        touch.axisValue = c.value;
    }
    auto& rev = ui::panel(e, pad, "ReverseButton", {{1, 0}, {-100, 170}, {110, 60}}, {1, 1, 1, 0.25f});
    ui::label(e, rev, "Text", "R", ui::kFill, 28);
    rev.addComponent<Reverse>();
    // The image is the one ui::panel puts on the pad, so the pad has to stay a panel for this
    // pointer to be set.
    controls.reverseButton = rev.getComponent<engine::ui::Image>();
}

}  // namespace

// Preconditions: setup.laps and setup.aiCars are at most 3, the sizes of the arrays filled below,
// and the circuit's grid has a place for each AI car besides the player's. The pointers in the
// result refer to objects of the scene and are of use only while it is loaded.
RaceScene buildRaceScene(engine::Engine& e, const RaceSetup& setup) {
    e.createObject("RaceState").addComponent<RaceStateReset>();
    placeAdManager(e);

    RaceScene race;
    const CircuitData circuit = loadCircuit(assetPath(e, setup.circuitFile));
    race.track = sampleCircuit(circuit);
    race.circuit = buildCircuit(e, race.track, circuit);
    race.lines = &e.createObject("Lines");
    // Where the AI drivers ease off and pick up again.
    auto& turns = e.createObject("TurningPoints", race.lines);
    // Each corner gets a pair of triggers across the road. The entry one lies 4 before the
    // corner's entry, so a driver meets it ahead of the bend; the exit one lies on the exit
    // itself.
    for (const Corner& c : race.circuit.corners) {
        triggerAcross(e, &turns, race.track, race.track.ahead(c.entry, -4), "Entry", "turningPointEntry");
        triggerAcross(e, &turns, race.track, c.exit, "Exit", "turningPointExit");
    }
    // Placed 2 past the track's first point, and under `lines` directly rather than with the
    // turning points.
    triggerAcross(e, race.lines, race.track, race.track.ahead(0, 2), "AIFinishLine", "finishLine");

    auto& sun = e.createObject("Sun");
    // Only the rotation counts for a directional light, so the sun is given no position. It shines
    // down at 50 degrees.
    sun.transform().setEulerAngles({50, -30, 0});
    auto& sunLight = sun.addComponent<engine::Light>();
    sunLight.type = engine::LightType::Directional;
    sunLight.intensity = 1.1f;

    // Cars: the player on pole, the AI cars behind.
    race.player = buildCar(e, "PlayerCar", "playerCar", race.circuit.grid[0], {0.85f, 0.12f, 0.12f, 1});
    auto& controls = addPlayerControls(e, race.player);
    for (int i = 0; i < setup.aiCars; ++i) {
        // Grid place 0 is the player's, so AI car i takes place i + 1.
        race.ai.push_back(buildCar(e, kAiNames[i], kAiNames[i], race.circuit.grid[static_cast<size_t>(i + 1)],
                                   kAiPaint[i], kAiSensorTags[i]));
        // All the AI cars share the circuit's one path. The last argument drops by 8 a car, 160,
        // 152 and 144, so no two drivers are set up alike.
        addAiDriver(race.ai.back(), race.circuit.path->transform(), 160 - 8.0f * static_cast<float>(i));
    }

    // Cameras: four driving views, the finish camera and the minimap.
    engine::Transform& car = race.player.root->transform();
    auto& normal = chaseCamera(e, "NormalCam", car, 6.4f, 1.4f).gameObject();
    auto& far = chaseCamera(e, "FarCam", car, 10, 2.6f).gameObject();
    auto& farther = chaseCamera(e, "FartherCam", car, 16, 5).gameObject();
    // A child of the car, so it moves and turns with it; the eye below needs only a local offset,
    // 1.05 up and 0.2 forward.
    auto& pivot = e.createObject("FPCam", race.player.root);
    pivot.addComponent<FPSCamTracker>().theCar = race.player.root;
    auto& eye = camera(e, "Eye", &pivot);
    eye.gameObject().transform().setLocalPosition({0, 1.05f, 0.2f});
    eye.fieldOfView = 70;
    // Only the normal view stays active, so the race starts with a single driving view; CameraMode
    // gets all four further down.
    far.setActive(false);
    farther.setActive(false);
    pivot.setActive(false);

    // The pivot stands on the start line and the eye hangs from it, 18 back and 6 up, so turning
    // the pivot swings the eye round the line in a circle.
    auto& finishPivot = e.createObject("FinishCam");
    finishPivot.transform().setPosition(race.track.centre[0]);
    finishPivot.addComponent<RotateFinish>();
    auto& finishEye = camera(e, "Eye", &finishPivot);
    finishEye.gameObject().transform().setLocalPosition({0, 6, -18});
    // Comes after the local position is set, since the direction is worked out from where the eye
    // stands.
    finishEye.gameObject().transform().lookAt(race.track.centre[0] + Vector3{0, 1, 0});
    // Above the minimap's depth of 1, so the finish view is drawn over the minimap as well.
    finishEye.depth = 2;
    finishPivot.setActive(false);
    race.finishCam = &finishPivot;

    auto& mapCam = camera(e, "MinimapCam");
    mapCam.orthographic = true;
    // Half the height of the view, so the map shows 120 metres of ground from top to bottom. The
    // camera's own height of 120 does not change that scale, as the projection is orthographic.
    mapCam.orthographicSize = 60;
    // Fractions of the window: the map runs from 0.8 to 0.98 across and from 0.37 to 0.67 up. At
    // 1920 x 1080 that is about 346 x 324 pixels.
    mapCam.rect = {0.8f, 0.37f, 0.18f, 0.3f};
    mapCam.depth = 1;
    mapCam.clearFlags = engine::CameraClearFlags::SolidColor;
    mapCam.backgroundColor = {0.1f, 0.2f, 0.1f, 1};
    mapCam.gameObject().transform().setPosition(car.position() + Vector3{0, 120, 0});
    mapCam.gameObject().addComponent<Minimap>().player = &car;

    // Head-up display.
    auto& hud = ui::canvas(e, "HUD");
    auto& countDown = ui::label(e, hud, "CountDown", "", {{0.5f, 0.6f}, {0, 0}, {300, 200}}, 140).gameObject();
    countDown.setActive(false);
    ui::label(e, hud, "Title", setup.title, {{0.5f, 1}, {0, -14}, {500, 40}}, 24);

    auto& lapTimer = ui::panel(e, hud, "LapTimer", {{0, 1}, {16, -16}, {300, 84}}, kPanel);
    ui::label(e, lapTimer, "Caption", "TIME", {{0, 1}, {12, -6}, {120, 28}}, 20, engine::TextAnchor::UpperLeft);
    LapLabels clockLabels = lapLabels(e, lapTimer, "Clock", {0, 0}, {10, 6}, 34);
    // The clock is a component of the panel it writes to, so the one object given to the countdown
    // as LapTimer carries both the display and the timing.
    auto& clock = lapTimer.addComponent<LapTimeManager>();
    clock.MinuteBox = clockLabels.minutes;
    clock.SecondBox = clockLabels.seconds;
    clock.MilliBox = clockLabels.tenths;
    race.lapTimer = &lapTimer;

    auto& lapPanel = ui::panel(e, hud, "LapPanel", {{0.5f, 1}, {0, -60}, {200, 64}}, kPanel);
    ui::label(e, lapPanel, "Caption", "LAP", {{0, 0.5f}, {12, 0}, {70, 50}}, 26);
    race.lapCounter = &ui::label(e, lapPanel, "LapCounter", "1", {{0, 0.5f}, {86, 0}, {50, 50}}, 34).gameObject();
    ui::label(e, lapPanel, "OfLaps", fmt::format("/{}", setup.laps), {{0, 0.5f}, {130, 0}, {60, 50}}, 26);

    // Without a stored best lap to show, the three pointers of race.bestLap stay null; code that
    // writes to them has to run only in races that set this flag.
    if (setup.bestLap) {
        auto& bestPanel = ui::panel(e, hud, "BestLap", {{1, 1}, {-16, -16}, {340, 84}}, kPanel);
        ui::label(e, bestPanel, "Caption", "BEST LAP", {{0, 1}, {12, -6}, {160, 28}}, 20,
                  engine::TextAnchor::UpperLeft);
        race.bestLap = lapLabels(e, bestPanel, "Time", {0, 0}, {10, 6}, 30);
    }

    auto& viewModes = ui::button(e, hud, "ViewButton", "View", {{1, 1}, {-16, -110}, {130, 56}}, nullptr);
    auto& mode = viewModes.gameObject().addComponent<CameraMode>();
    mode.normalCam = &normal;
    mode.farCam = &far;
    mode.fpCam = &pivot;
    mode.fartherCam = &farther;
    // Added after the button is made, because CameraMode sits on the button's own object and is
    // captured by reference.
    viewModes.onClick.addListener([&mode] { mode.camSwitch(); });
    race.viewModes = &viewModes.gameObject();
    buildTouchControls(e, hud, controls);

    // Sound.
    auto& audio = e.createObject("Audio");
    // Gives every sound an object of its own, so that the level music can be switched as an object
    // without touching the finish music or the start signals.
    auto sound = [&](const char* name, std::shared_ptr<const engine::AudioClip> clip,
                     engine::GameObject& parent) -> engine::AudioSource& {
        auto& src = e.createObject(name, &parent).addComponent<engine::AudioSource>();
        src.clip = std::move(clip);
        return src;
    };
    auto& getReady = sound("GetReady", engine::synth::beep(), audio);
    auto& go = sound("Go", engine::synth::startSignal(), audio);
    auto& music = sound("Music", engine::synth::raceMusic(), audio);
    music.loop = true;
    music.volume = 0.35f;
    race.levelMusic = &music.gameObject();
    race.finishMusic = &sound("FinishMusic", engine::synth::finishMusic(), audio);

    // Results panel and menus, drawn over the display.
    auto& overlay = ui::canvas(e, "Menus", 1);
    auto& results = ui::panel(e, overlay, "RaceEndedPanel", {{0.5f, 0.5f}, {0, 0}, {760, 520}}, kPanel);
    ui::label(e, results, "Title", "<b>Race over</b>", {{0.5f, 1}, {0, -20}, {600, 60}}, 44);
    for (int i = 0; i < setup.laps; ++i) {
        // Rows are 56 apart and 44 high. Three laps stand at -100, -156 and -212 from the panel's
        // top.
        float y = -100.0f - 56.0f * static_cast<float>(i);
        ui::label(e, results, "LapName", fmt::format("Lap {}", i + 1), {{0, 1}, {40, y}, {160, 44}}, 28,
                  engine::TextAnchor::MiddleLeft);
        // The formatted name is a temporary that lasts only until this statement ends, which is
        // long enough for the call.
        race.laps[static_cast<size_t>(i)] =
            lapLabels(e, results, fmt::format("Lap{}", i + 1).c_str(), {0, 1}, {200, y}, 30);
    }
    // The flag is part of the condition, so without AI results the loop makes no rows and the
    // labels stay null. Rows go by car number, not by finishing place.
    for (int i = 0; setup.aiResults && i < setup.aiCars; ++i) {
        // Carries on below the lap rows: after one lap, three drivers stand at -156, -212 and
        // -268.
        float y = -100.0f - 56.0f * static_cast<float>(i + setup.laps);
        ui::label(e, results, "DriverName", fmt::format("Driver {}", i + 1), {{0, 1}, {40, y}, {160, 44}}, 28,
                  engine::TextAnchor::MiddleLeft);
        race.aiResults[static_cast<size_t>(i)] = lapLabels(e, results, kAiNames[i], {0, 1}, {200, y}, 30);
    }
    // Set this late because the results panel did not exist when the clock was made.
    clock.raceEndedPanel = &results;
    race.resultsPanel = &results;

    // Three full-screen layers on one canvas. The confirmations are made after the pause panel so
    // that they are drawn over it.
    auto& pausePanel = ui::panel(e, overlay, "PausePanel", ui::kFill, {0, 0, 0, 0.6f});
    auto& confirm = ui::panel(e, overlay, "ConfirmationPanel", ui::kFill, {0, 0, 0, 0.7f});
    auto& confirmRestart = ui::panel(e, overlay, "ConfirmationPanelRestart", ui::kFill, {0, 0, 0, 0.7f});
    auto& manager = e.createObject("GameManager").addComponent<GameManagerScript>();
    manager.pausePanel = &pausePanel;
    manager.ConfirmationPanel = &confirm;
    manager.ConfirmationPanelRestart = &confirmRestart;
    // Picked once as a pointer to member and used by both the pause panel's and the results
    // panel's restart buttons, so the two cannot differ.
    auto restart = setup.clockOnlyRestart ? &GameManagerScript::RestartCurrentLevelTimeChallenge
                                          : &GameManagerScript::RestartCurrentLevel;
    // On the display's canvas rather than the menus', so the full-screen pause panel lies over it.
    ui::button(e, hud, "PauseButton", "II", {{0, 1}, {330, -16}, {70, 56}}, [&manager] { manager.PauseGame(); });
    ui::label(e, pausePanel, "Title", "<b>Paused</b>", {{0.5f, 0.75f}, {0, 0}, {500, 80}}, 56);
    ui::button(e, pausePanel, "ResumeButton", "Resume", {{0.5f, 0.5f}, {0, 60}, {300, 64}},
               [&manager] { manager.ResumeGame(); });
    ui::button(e, pausePanel, "RestartButton", "Restart", {{0.5f, 0.5f}, {0, -20}, {300, 64}},
               [&manager, restart] { (manager.*restart)(); });
    ui::button(e, pausePanel, "MenuButton", "Main menu", {{0.5f, 0.5f}, {0, -100}, {300, 64}},
               [&manager] { manager.MainMenu(); });
    // This and the log button beside it act on objects kept for the whole run, not on this
    // scene's, so they capture only the engine.
    ui::button(e, pausePanel, "LogPageButton", "Log page", {{0, 0}, {90, 50}, {160, 50}}, [&e] { openLogPage(e); });
    ui::button(e, pausePanel, "LogButton", "Log", {{1, 0}, {-90, 50}, {120, 50}}, [&e] { toggleConsole(e); });
    ui::label(e, confirm, "Question", "Leave the race?", {{0.5f, 0.6f}, {0, 0}, {600, 70}}, 40);
    // Both Leave buttons call Validate(); the Stay buttons differ, one call for each of the two
    // confirmation panels.
    ui::button(e, confirm, "YesButton", "Leave", {{0.5f, 0.45f}, {-130, 0}, {220, 64}},
               [&manager] { manager.Validate(); });
    ui::button(e, confirm, "NoButton", "Stay", {{0.5f, 0.45f}, {130, 0}, {220, 64}},
               [&manager] { manager.invalidatePause(); });
    ui::label(e, confirmRestart, "Question", "Back to the menu?", {{0.5f, 0.6f}, {0, 0}, {600, 70}}, 40);
    ui::button(e, confirmRestart, "YesButton", "Leave", {{0.5f, 0.45f}, {-130, 0}, {220, 64}},
               [&manager] { manager.Validate(); });
    ui::button(e, confirmRestart, "NoButton", "Stay", {{0.5f, 0.45f}, {130, 0}, {220, 64}},
               [&manager] { manager.invalidateRestart(); });
    ui::button(e, results, "RestartButton", "Race again", {{0.5f, 0}, {-150, 50}, {260, 64}},
               [&manager, restart] { (manager.*restart)(); });
    // Leaves through MainMenuRestart(), not the MainMenu() of the pause panel; the manager holds a
    // separate confirmation panel for each.
    ui::button(e, results, "ReturnButton", "Menu", {{0.5f, 0}, {150, 50}, {260, 64}},
               [&manager] { manager.MainMenuRestart(); });

    // The start: the countdown releases the start managers.
    auto& startObjects = e.createObject("StartObjects");
    auto& playerStart = e.createObject("PlayerStart", &startObjects);
    auto& playerManager = playerStart.addComponent<carControlManager>();
    playerManager.carMovement = race.player.root;
    playerManager.allCarsUnfreez = {race.player.root};
    std::vector<engine::GameObject*> aiCars;
    for (auto& a : race.ai) aiCars.push_back(a.root);
    // The player comes first, then the AI cars in grid order. In a race without any, the list is
    // the player's car alone.
    playerManager.allCarsUnfreez.insert(playerManager.allCarsUnfreez.end(), aiCars.begin(), aiCars.end());
    auto& aiStart = e.createObject("AIStart", &startObjects);
    // Made even when there are no AI cars; its list is then empty and the countdown still gets its
    // two start objects.
    aiStart.addComponent<AIcarControlManager>().aiCarMovement = aiCars;

    // Sits on an object of its own, not on the label it drives, because that label was switched
    // off above.
    auto& countdown = e.createObject("RaceStart").addComponent<CountDown>();
    countdown.countDown = &countDown;
    countdown.GetReady = &getReady;
    countdown.GoAudio = &go;
    countdown.LapTimer = &lapTimer;
    countdown.CarControls = {&playerStart, &aiStart};
    countdown.musicBackground = &music;
    return race;
}

}  // namespace scenes
