/*
 * Puts together a complete race from a RaceSetup: the circuit and its trigger lines, the cars, the
 * cameras, the display, the sounds, the results panel, the menus and the start sequence.
 * buildRaceScene works from top to bottom, and the order matters, because later parts take
 * references to objects made before them, such as the cameras that follow the player's car. Views
 * and signs that must wait are switched off as they are built. What the running race needs to
 * reach later is collected in the RaceScene it returns.
 */
#include "scenes/race_scene.hpp"

#include <fmt/format.h>

#include "engine/audio/synth.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/ui/axis_touch_button.hpp"
#include "engine/ui/image.hpp"
#include "race/cameras/camera_controller.hpp"
#include "race/cameras/camera_mode.hpp"
#include "race/cameras/clear_view.hpp"
#include "race/cameras/fps_cam_tracker.hpp"
#include "race/cameras/rotate_finish.hpp"
#include "race/hud/race_standing.hpp"
#include "race/hud/speedometer.hpp"
#include "race/hud/start_sign.hpp"
#include "race/rules/count_down.hpp"
#include "race/rules/lap_time_manager.hpp"
#include "race/rules/race_state.hpp"
#include "race/vehicles/ai_car_control_manager.hpp"
#include "race/vehicles/car_control_manager.hpp"
#include "race/vehicles/difficulty.hpp"
#include "race/vehicles/reverse.hpp"
#include "scenes/car_body_builder.hpp"
#include "scenes/menu_scenes.hpp"
#include "scenes/minimap_builder.hpp"
#include "scenes/recovery_builder.hpp"
#include "scenes/scenes.hpp"
#include "scenes/ui_builder.hpp"

namespace scenes {

using engine::Color;
using engine::Vector3;

namespace {

constexpr Color kPanel{0.05f, 0.07f, 0.12f, 0.88f};
// The countdown and the start sign: under the lap panel, above the car the chase camera shows in
// the middle of the screen.
constexpr ui::Place kCountdownPlace{{0.5f, 1}, {0, -132}, {300, 170}};
// On a narrow screen the lap panel stands lower: under it too.
constexpr ui::Place kNarrowCountdownPlace{{0.5f, 1}, {0, -270}, {300, 170}};
constexpr Color kAiPaint[] = {{0.95f, 0.75f, 0.1f, 1}, {0.15f, 0.75f, 0.35f, 1}, {0.6f, 0.3f, 0.85f, 1}};
// Indexed by AI car together with kAiPaint and kAiSensorTags, so a fourth car needs an entry in
// all three tables.
const char* const kAiNames[] = {"AI_1", "AI_2", "AI_3"};
const char* const kAiSensorTags[] = {"AI1", "AI2", "AI3"};
constexpr float kAiSpeedLimit = 146;  // the first AI car's, km/h
// With three AI cars the limits come to 146, 150 and 154 km/h before the difficulty's pace factor
// is applied.
constexpr float kAiSpeedStep = 4;     // each further car's more
// Keyboard steering reaches full lock, and lets go of it, in a third of a second.
constexpr float kKeyboardSteerRate = 3;  // per second

// The driving and finish views look out at the sky.
engine::Camera& camera(engine::Engine& e, const char* name, engine::GameObject* parent = nullptr) {
    auto& cam = e.createObject(name, parent).addComponent<engine::Camera>();
    cam.clearFlags = engine::CameraClearFlags::Skybox;
    return cam;
}

cameraController& chaseCamera(engine::Engine& e, const char* name, engine::Transform& car, float distance,
                              float height) {
    auto& cam = camera(e, name);
    auto& chase = cam.gameObject().addComponent<cameraController>();
    chase.car = &car;
    chase.distance = distance;
    chase.height = height;
    // Puts the camera where a chase view belongs from the outset, behind and above the car. The
    // position comes first, since lookAt works out the direction from it.
    cam.gameObject().transform().setPosition(car.position() - car.forward() * distance + Vector3{0, height, 0});
    cam.gameObject().transform().lookAt(car.position());
    return chase;
}

// Three labels side by side for a lap time: minutes, seconds, tenths.
LapLabels lapLabels(engine::Engine& e, engine::GameObject& parent, const char* name, engine::Vector2 anchor,
                    engine::Vector2 at, int fontSize) {
    auto& row = e.createObject(name, &parent);
    LapLabels l;
    // Each of the first two columns is 1.6 times the font size wide: at size 34 that is 54.4
    // units, so the seconds start 54.4 and the tenths 108.8 to the right of the minutes.
    const float w = static_cast<float>(fontSize) * 1.6f;
    l.minutes = &ui::label(e, row, "Minutes", "00\"", {anchor, {at.x, at.y}, {w, 44}}, fontSize).gameObject();
    l.seconds = &ui::label(e, row, "Seconds", "00.", {anchor, {at.x + w, at.y}, {w, 44}}, fontSize).gameObject();
    auto& tenths = ui::label(e, row, "Millis", "0", {anchor, {at.x + 2 * w, at.y}, {w * 3, 44}}, fontSize,
                             engine::TextAnchor::MiddleLeft);
    tenths.wrap = false;
    l.tenths = &tenths.gameObject();
    return l;
}

// The reverse button's two pictures: an outline while the car drives forwards, filled amber while
// the button is held and it reverses.
std::shared_ptr<engine::Texture> reverseButtonPicture(bool reversing) {
    constexpr int kSize = 32;
    auto t = std::make_shared<engine::Texture>(kSize, kSize);
    const Color edge = reversing ? Color{1, 0.85f, 0.3f, 1} : Color{0.85f, 0.9f, 1, 0.9f};
    const Color inside = reversing ? Color{0.95f, 0.55f, 0.05f, 0.95f} : Color{0.1f, 0.14f, 0.22f, 0.55f};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // A frame three texels wide, leaving 26 by 26 for the inside.
            const bool border = x < 3 || y < 3 || x >= kSize - 3 || y >= kSize - 3;
            t->setPixel(x, y, border ? edge : inside);
        }
    t->apply();
    return t;
}

// Adds the on-screen buttons to the display and completes controls with the reverse button's image
// and its two pictures, so controls has to be the player's own, from addPlayerControls.
void buildTouchControls(engine::Engine& e, engine::GameObject& hud, MovementControls& controls) {
    auto& pad = e.createObject("DriveControls", &hud);
    struct Control {
        const char* name;
        const char* caption;
        const char* axis;
        float value;
        engine::Vector2 anchor, at;
    };
    // Opposite buttons share an axis and differ in sign. The steering pair hangs on the lower left
    // corner and the pedals on the lower right; in each pair the offsets are 140 apart for buttons
    // 120 wide, which leaves a gap of 20.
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
    auto& rev = ui::panel(e, pad, "ReverseButton", {{1, 0}, {-100, 170}, {110, 60}}, Color::white());
    ui::label(e, rev, "Text", "R", ui::kFill, 28);
    rev.addComponent<Reverse>();
    ui::keyShortcut(rev, "r");
    controls.reverseButton = rev.getComponent<engine::ui::Image>();
    controls.FwdTx = reverseButtonPicture(false);
    controls.revTx = reverseButtonPicture(true);
    controls.reverseButton->sprite = controls.FwdTx;
}

}  // namespace

// Expects at most three AI cars, the length of the tables above, and a grid with one place more
// than there are AI cars. The lap rows, result rows and places are written by index, so race.laps,
// race.aiResults and race.places must have room for the laps and cars in setup.
RaceScene buildRaceScene(engine::Engine& e, const RaceSetup& setup) {
    e.createObject("RaceState").addComponent<RaceStateReset>();
    placeAdManager(e);

    RaceScene race;
    const CircuitData circuit = loadCircuit(assetPath(e, setup.circuitFile));
    e.extension<SceneContext>().circuit = circuit.name;
    // The sampled track comes first because buildCircuit works from it. Both stay in race, since
    // the corners, the grid and the centre line are read again further down.
    race.track = sampleCircuit(circuit);
    race.circuit = buildCircuit(e, race.track, circuit);
    race.lines = &e.createObject("Lines");
    // Where the AI drivers ease off and pick up again.
    auto& turns = e.createObject("TurningPoints", race.lines);
    for (const Corner& c : race.circuit.corners) {
        // The entry trigger stands 4 back along the track from where the corner begins, so an AI
        // car meets it before the bend, while the exit trigger is right at the corner's end.
        triggerAcross(e, &turns, race.track, race.track.ahead(c.entry, -4), "Entry", "turningPointEntry");
        triggerAcross(e, &turns, race.track, c.exit, "Exit", "turningPointExit");
    }
    triggerAcross(e, race.lines, race.track, race.track.ahead(0, 2), "AIFinishLine", "finishLine");

    auto& sun = e.createObject("Sun");
    sun.transform().setEulerAngles({50, -30, 0});
    auto& sunLight = sun.addComponent<engine::Light>();
    sunLight.type = engine::LightType::Directional;
    sunLight.intensity = 1.1f;

    // Cars: the player on pole, the AI cars behind. The later a car's number, the faster it drives
    // (as its interval of made-up finishing times says), all at the pace the difficulty sets; the
    // fastest starts nearest the front, so none of them runs up behind a slower one.
    const float pace = difficulty::paceFactor(difficulty::get(e));
    race.player = buildCar(e, "PlayerCar", "playerCar", race.circuit.grid[0], {0.85f, 0.12f, 0.12f, 1}, nullptr,
                           {.number = 0, .cockpit = true});
    auto& controls = addPlayerControls(e, race.player);
    e.input().setKeyboardRamp("Horizontal", kKeyboardSteerRate, kKeyboardSteerRate);
    for (int i = 0; i < setup.aiCars; ++i) {
        // The grid is handed out from the back: with three AI cars AI_1 gets place 3, AI_2 place 2
        // and AI_3 place 1, next to the player on place 0.
        race.ai.push_back(buildCar(e, kAiNames[i], kAiNames[i],
                                   race.circuit.grid[static_cast<size_t>(setup.aiCars - i)], kAiPaint[i],
                                   kAiSensorTags[i], {.number = i + 1, .cockpit = false}));
        addAiDriver(race.ai.back(), race.circuit.path->transform(),
                    (kAiSpeedLimit + kAiSpeedStep * static_cast<float>(i)) * pace);
    }

    // Cameras: four driving views, the finish camera and the minimap.
    engine::Transform& car = race.player.root->transform();
    auto& normal = chaseCamera(e, "NormalCam", car, 6.4f, 1.4f).gameObject();
    auto& far = chaseCamera(e, "FarCam", car, 10, 2.6f).gameObject();
    auto& farther = chaseCamera(e, "FartherCam", car, 16, 5).gameObject();
    // The pivot is a child of the player's car and the eye sits in the pivot's space, so the view
    // from the driver's seat moves with the car.
    auto& pivot = e.createObject("FPCam", race.player.root);
    pivot.addComponent<FPSCamTracker>().theCar = race.player.root;
    auto& eye = camera(e, "Eye", &pivot);
    eye.gameObject().transform().setLocalPosition(kDriverEye);
    eye.fieldOfView = 70;
    // Of the four driving views the normal one alone starts switched on; CameraMode, on the View
    // button, is given all four.
    far.setActive(false);
    farther.setActive(false);
    pivot.setActive(false);

    auto& finishPivot = e.createObject("FinishCam");
    finishPivot.transform().setPosition(race.track.centre[0]);
    finishPivot.addComponent<RotateFinish>();
    auto& finishEye = camera(e, "Eye", &finishPivot);
    // The eye hangs 6 above and 18 behind the pivot, so a turn of the pivot carries it in a circle
    // round the first point of the centre line.
    finishEye.gameObject().transform().setLocalPosition({0, 6, -18});
    finishEye.gameObject().transform().lookAt(race.track.centre[0] + Vector3{0, 1, 0});
    finishEye.gameObject().addComponent<ClearView>().target = race.track.centre[0] + Vector3{0, 1, 0};
    // Above the minimap camera's depth of 1, so the finish view is drawn after the map and covers
    // it.
    finishEye.depth = 2;
    finishPivot.setActive(false);
    race.finishCam = &finishPivot;

    // The car must already stand on its grid place: the map camera takes both its position and its
    // far plane from where the car is now.
    auto& mapCam = buildMinimapCamera(e, car, 120);

    // Head-up display.
    auto& hud = ui::canvas(e, "HUD");
    frameMinimap(e, hud, mapCam);
    auto& countDown = ui::label(e, hud, "CountDown", "", kCountdownPlace, 140).gameObject();
    countDown.setActive(false);
    ui::narrowPlace(countDown, kNarrowCountdownPlace);
    auto& goSign =
        ui::label(e, hud, "GoSign", "GO!", {kCountdownPlace.anchor, kCountdownPlace.position, {400, 170}}, 140);
    goSign.color = {0.35f, 1, 0.45f, 1};
    goSign.gameObject().setActive(false);
    ui::narrowPlace(goSign.gameObject(), {kNarrowCountdownPlace.anchor, kNarrowCountdownPlace.position, {400, 170}});
    auto& title = ui::label(e, hud, "Title", setup.title, {{0.5f, 1}, {0, -14}, {440, 40}}, 24);
    // Narrower than the top row: the title, the lap and the pause button go down a row or two.
    ui::narrowPlace(title.gameObject(), {{0.5f, 1}, {0, -122}, {240, 40}});

    auto& lapTimer = ui::panel(e, hud, "LapTimer", {{0, 1}, {16, -16}, {300, 84}}, kPanel);
    ui::label(e, lapTimer, "Caption", "TIME", {{0, 1}, {12, -6}, {120, 28}}, 20, engine::TextAnchor::UpperLeft);
    LapLabels clockLabels = lapLabels(e, lapTimer, "Clock", {0, 0}, {10, 6}, 34);
    // The clock gets its three digit boxes here, but its raceEndedPanel only after the results
    // panel has been built.
    auto& clock = lapTimer.addComponent<LapTimeManager>();
    clock.MinuteBox = clockLabels.minutes;
    clock.SecondBox = clockLabels.seconds;
    clock.MilliBox = clockLabels.tenths;
    race.lapTimer = &lapTimer;
    // Sits on the display itself, since the sign it handles is switched off at first.
    auto& start = hud.addComponent<StartSign>();
    start.raceClock = &lapTimer;
    start.sign = &goSign.gameObject();

    // Without AI cars there is no place to show, and race.standing is left as RaceScene set it.
    if (setup.aiCars > 0) {
        auto& posPanel = ui::panel(e, hud, "PositionPanel", {{0, 1}, {16, -110}, {220, 64}}, kPanel);
        ui::label(e, posPanel, "Caption", "POS", {{0, 0.5f}, {12, 0}, {70, 50}}, 26);
        auto& standing = posPanel.addComponent<RaceStanding>();
        standing.cars = setup.aiCars + 1;
        // The player starts on pole, so with three AI cars the first text is "1 / 4".
        standing.place = &ui::label(e, posPanel, "Position", fmt::format("1 / {}", standing.cars),
                                    {{0, 0.5f}, {84, 0}, {124, 50}}, 34);
        race.standing = &standing;
    }

    auto& speedPanel = ui::panel(e, hud, "Speedometer", {{0.5f, 0}, {0, 24}, {240, 96}}, kPanel);
    ui::narrowPlace(speedPanel, {{0.5f, 0}, {0, 170}, {240, 96}}, 900);  // above the drive buttons
    auto& speedo = speedPanel.addComponent<Speedometer>();
    speedo.car = race.player.root->getComponent<engine::Rigidbody>();
    speedo.reading =
        &ui::label(e, speedPanel, "Speed", "0", {{0, 0.5f}, {12, 0}, {124, 80}}, 52, engine::TextAnchor::MiddleRight);
    ui::label(e, speedPanel, "Unit", "km/h", {{1, 0.5f}, {-12, -8}, {84, 40}}, 24, engine::TextAnchor::MiddleLeft);

    auto& lapPanel = ui::panel(e, hud, "LapPanel", {{0.5f, 1}, {0, -60}, {200, 64}}, kPanel);
    ui::narrowPlace(lapPanel, {{0, 1}, {16, -184}, {200, 64}});
    ui::label(e, lapPanel, "Caption", "LAP", {{0, 0.5f}, {12, 0}, {70, 50}}, 26);
    // The current lap and the total are separate labels, so the code that counts laps can rewrite
    // the number alone.
    race.lapCounter = &ui::label(e, lapPanel, "LapCounter", "1", {{0, 0.5f}, {84, 0}, {46, 50}}, 34).gameObject();
    ui::label(e, lapPanel, "OfLaps", fmt::format("/{}", setup.laps), {{0, 0.5f}, {130, 0}, {60, 50}}, 26);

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
    // The capture refers to the component on the button, not to a local object, so it stays valid
    // after this function returns.
    viewModes.onClick.addListener([&mode] { mode.camSwitch(); });
    ui::keyShortcut(viewModes.gameObject(), "c");
    race.viewModes = &viewModes.gameObject();
    buildTouchControls(e, hud, controls);

    // Sound.
    auto& audio = e.createObject("Audio");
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
    music.bus = engine::AudioBus::Music;
    race.levelMusic = &music.gameObject();
    race.finishMusic = &sound("FinishMusic", engine::synth::finishMusic(), audio);
    race.finishMusic->bus = engine::AudioBus::Music;

    // Results panel and menus, drawn over the display.
    auto& overlay = ui::canvas(e, "Menus", 1);
    // Against AI cars every row is placed and the winner named: in the one-lap race the rows are
    // the finishing times, in a race of several laps a column of standings stands beside the laps.
    const bool placings = (setup.aiResults || setup.finishOrder) && setup.aiCars > 0;
    // Three layouts follow. With aiResults each AI car has a row of its own with a time and a
    // place; with finishOrder alone the standings form a second column; without either, or without
    // AI cars, there are just the laps.
    const bool standings = placings && !setup.aiResults;
    auto& results = ui::panel(e, overlay, "RaceEndedPanel", {{0.5f, 0.5f}, {0, 0}, {700, 460}}, kPanel);
    ui::narrowPlace(results, ui::kFill);  // no room beside the display: over all of it
    ui::label(e, results, "Title", "<b>Race over</b>", {{0.5f, 1}, {0, -20}, {600, 60}}, 44);
    if (placings) race.winner = &ui::label(e, results, "Winner", "", {{0.5f, 1}, {0, -84}, {600, 40}}, 28);
    // The winner's line pushes the rows down by 30. They follow 52 apart, so below a winner row 2
    // lies at -130 - 104 = -234.
    const float firstRow = placings ? -130.0f : -100.0f;
    auto rowAt = [&](int row) { return firstRow - 52.0f * static_cast<float>(row); };
    // The rows' columns: the name and the place, at the left and at the right of the panel.
    struct Column {
        float x, width;
    };
    // Names end at 200, where the times begin; at font size 30 the time labels run on to 440.
    // kPlace and kStandingName overlap, which does not matter because the first is used with
    // aiResults and the second without.
    constexpr Column kName{40, 160}, kPlace{480, 110}, kStandingName{460, 130}, kStandingPlace{600, 80};
    auto place = [&](Column c, float y) {
        return &ui::label(e, results, "Place", "-", {{0, 1}, {c.x, y}, {c.width, 44}}, 30,
                          engine::TextAnchor::MiddleLeft);
    };
    auto name = [&](const char* object, const std::string& text, Column c, float y) {
        ui::label(e, results, object, text, {{0, 1}, {c.x, y}, {c.width, 44}}, 28, engine::TextAnchor::MiddleLeft);
    };
    for (int i = 0; i < setup.laps; ++i) {
        const float y = rowAt(i);
        name("LapName", setup.aiResults && placings ? std::string("You") : fmt::format("Lap {}", i + 1), kName, y);
        race.laps[static_cast<size_t>(i)] =
            lapLabels(e, results, fmt::format("Lap{}", i + 1).c_str(), {0, 1}, {200, y}, 30);
        // Index 0 of race.places is the player in both layouts, and AI car i has index i + 1, so
        // whoever fills in the places need not know which layout is on show.
        if (setup.aiResults && placings && i == 0) race.places[0] = place(kPlace, y);
    }
    for (int i = 0; setup.aiResults && i < setup.aiCars; ++i) {
        // The AI rows continue below the laps: with one lap, Driver 1 is on row 1.
        const float y = rowAt(i + setup.laps);
        name("DriverName", fmt::format("Driver {}", i + 1), kName, y);
        race.aiResults[static_cast<size_t>(i)] = lapLabels(e, results, kAiNames[i], {0, 1}, {200, y}, 30);
        if (placings) race.places[static_cast<size_t>(i + 1)] = place(kPlace, y);
    }
    // Runs up to and including aiCars because row 0 is the player, so three AI cars make four
    // rows. Driver i here is the AI car built with number i.
    for (int i = 0; standings && i <= setup.aiCars; ++i) {
        const float y = rowAt(i);
        name("DriverName", i == 0 ? std::string("You") : fmt::format("Driver {}", i), kStandingName, y);
        race.places[static_cast<size_t>(i)] = place(kStandingPlace, y);
    }
    clock.raceEndedPanel = &results;
    race.resultsPanel = &results;

    auto& pausePanel = ui::panel(e, overlay, "PausePanel", ui::kFill, {0, 0, 0, 0.6f});
    // The confirmations are modal, over the pause menu and the results panel.
    const ui::Dialog confirm = ui::dialog(e, overlay, "ConfirmationPanel", "Leave the race?");
    const ui::Dialog confirmRestart = ui::dialog(e, overlay, "ConfirmationPanelRestart", "Back to the menu?");
    auto& manager = e.createObject("GameManager").addComponent<GameManagerScript>();
    manager.pausePanel = &pausePanel;
    manager.ConfirmationPanel = confirm.backdrop;
    manager.ConfirmationPanelRestart = confirmRestart.backdrop;
    // Chosen once, so that Restart in the pause menu and Race again on the results panel do the
    // same thing.
    auto restart = setup.clockOnlyRestart ? &GameManagerScript::RestartCurrentLevelTimeChallenge
                                          : &GameManagerScript::RestartCurrentLevel;
    auto& pauseButton =
        ui::button(e, hud, "PauseButton", "II", {{0, 1}, {330, -16}, {70, 56}}, [&manager] { manager.PauseGame(); });
    ui::narrowPlace(pauseButton.gameObject(), {{1, 1}, {-160, -110}, {70, 56}});
    ui::keyShortcut(pauseButton.gameObject(), "escape");
    ui::label(e, pausePanel, "Title", "<b>Paused</b>", {{0.5f, 0.75f}, {0, 0}, {500, 80}}, 56);
    auto& resume = ui::button(e, pausePanel, "ResumeButton", "Resume", {{0.5f, 0.5f}, {0, 84}, {300, 64}},
                              [&manager] { manager.ResumeGame(); });
    // Escape also belongs to the Pause button and to both Stay buttons, so a change to one binding
    // has to be weighed against the other three.
    ui::keyShortcut(resume.gameObject(), "escape");
    // restart is a local variable and is copied into the callback; manager lives on in the scene
    // and is captured by reference.
    ui::button(e, pausePanel, "RestartButton", "Restart", {{0.5f, 0.5f}, {0, 12}, {300, 64}},
               [&manager, restart] { (manager.*restart)(); });
    ui::button(e, pausePanel, "MenuButton", "Main menu", {{0.5f, 0.5f}, {0, -60}, {300, 64}},
               [&manager] { manager.MainMenu(); });
    SettingsScreen& settings = buildSettingsScreen(e, overlay);
    ui::button(e, pausePanel, "SettingsButton", "Settings", {{0.5f, 0.5f}, {0, -132}, {300, 64}},
               [&settings] { settings.Open(); });
    // The developers' buttons, a row below the menu's, clear of the drive buttons at the corners
    // and of the speedometer.
    ui::button(e, pausePanel, "LogPageButton", "Log page", {{0.5f, 0.5f}, {-90, -200}, {160, 50}},
               [&e] { openLogPage(e); });
    ui::button(e, pausePanel, "LogButton", "Log", {{0.5f, 0.5f}, {90, -200}, {120, 50}}, [&e] { toggleConsole(e); });
    // The answers lie on the backdrop over the lower half of its card.
    ui::button(e, *confirm.backdrop, "YesButton", "Leave", {{0.5f, 0.5f}, {-130, -70}, {220, 64}},
               [&manager] { manager.Validate(); });
    // Both dialogs answer yes with Validate, but each has its own way back: invalidatePause here,
    // invalidateRestart for the one in ConfirmationPanelRestart.
    auto& stay = ui::button(e, *confirm.backdrop, "NoButton", "Stay", {{0.5f, 0.5f}, {130, -70}, {220, 64}},
                            [&manager] { manager.invalidatePause(); });
    ui::keyShortcut(stay.gameObject(), "escape");
    ui::button(e, *confirmRestart.backdrop, "YesButton", "Leave", {{0.5f, 0.5f}, {-130, -70}, {220, 64}},
               [&manager] { manager.Validate(); });
    auto& stayRestart = ui::button(e, *confirmRestart.backdrop, "NoButton", "Stay",
                                   {{0.5f, 0.5f}, {130, -70}, {220, 64}}, [&manager] { manager.invalidateRestart(); });
    ui::keyShortcut(stayRestart.gameObject(), "escape");
    ui::button(e, results, "RestartButton", "Race again", {{0.5f, 0}, {-150, 36}, {260, 64}},
               [&manager, restart] { (manager.*restart)(); });
    ui::button(e, results, "ReturnButton", "Menu", {{0.5f, 0}, {150, 36}, {260, 64}},
               [&manager] { manager.MainMenuRestart(); });

    // The start: the countdown releases the start managers.
    auto& startObjects = e.createObject("StartObjects");
    auto& playerStart = e.createObject("PlayerStart", &startObjects);
    auto& playerManager = playerStart.addComponent<carControlManager>();
    playerManager.carMovement = race.player.root;
    playerManager.allCarsUnfreez = {race.player.root};
    std::vector<engine::GameObject*> aiCars;
    for (auto& a : race.ai) aiCars.push_back(a.root);
    // The player's start manager is given all the cars to unfreeze, AI cars included, while the AI
    // manager gets the AI cars alone. Without AI cars its list is simply empty.
    playerManager.allCarsUnfreez.insert(playerManager.allCarsUnfreez.end(), aiCars.begin(), aiCars.end());
    auto& aiStart = e.createObject("AIStart", &startObjects);
    aiStart.addComponent<AIcarControlManager>().aiCarMovement = aiCars;

    auto& countdown = e.createObject("RaceStart").addComponent<CountDown>();
    countdown.countDown = &countDown;
    countdown.GetReady = &getReady;
    countdown.GoAudio = &go;
    countdown.LapTimer = &lapTimer;
    // Both start managers go to the countdown in one list; a further object that must wait for the
    // start can be added there.
    countdown.CarControls = {&playerStart, &aiStart};
    countdown.musicBackground = &music;
    // Comes last, when race holds the track, the circuit, the cars and the panels.
    addRecovery(e, race);
    // winner, standing and bestLap are filled in only for the setups that show them, so users of
    // race must allow for their absence.
    return race;
}

}  // namespace scenes
