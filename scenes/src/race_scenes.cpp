// The three race scenes: "timeChallenge" (three laps against the clock), "bestTimeAttack" (one lap
// against three AI cars) and "bestTimeAttackNew" (three laps against three AI cars on the longer
// circuit, with the position measures).

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "race/hud/race_standing.hpp"
#include "race/hud/result_placings.hpp"
#include "race/replay/ghost.hpp"
#include "race/rules/finish_order.hpp"
#include "race/rules/lap_complete.hpp"
#include "race/rules/one_lap_race.hpp"
#include "race/rules/positions.hpp"
#include "race/rules/race_modes.hpp"
#include "scenes/car_builder.hpp"
#include "scenes/race_scene.hpp"
#include "scenes/scenes.hpp"

namespace scenes {

namespace {

// Each scene below puts one of these paths into its RaceSetup, and lap fractions are resolved
// against the track built from it, so a different circuit file moves every line, checkpoint and
// waypoint.
constexpr const char* kShortCircuit = "circuits/harbour_oval.json";
constexpr const char* kLongCircuit = "circuits/grand_loop.json";
constexpr const char* kOneLapCircuit = "circuits/riverside_park.json";

// Non-owning pointers to objects made by triggerAcross. The component in half sits on halfWay, and
// it is kept here so that the one-lap race can refill its AI slots later.
struct Lines {
    engine::GameObject* finish;
    engine::GameObject* halfWay;
    HalfPointTrigger* half;
};

// The player's finish line at the start and the half-way line that arms it. The AI finish-line
// slots of the half-way line get empty stand-ins; the one-lap race sets real ones.
Lines finishAndHalfWay(engine::Engine& e, RaceScene& race) {
    // The members have no defaults, so all three must be set before the return. The finish comes
    // first because the half-way trigger stores a pointer to it.
    Lines l;
    l.finish = &triggerAcross(e, race.lines, race.track, 0, "FinishLine", "Untagged");
    l.halfWay = &triggerAcross(e, race.lines, race.track, race.track.atFraction(0.5f), "HalfWayLine", "Untagged");
    l.half = &l.halfWay->addComponent<HalfPointTrigger>();
    l.half->LapCompleteTrig = l.finish;
    l.half->lastPoint = &e.createObject("LastPoint", race.lines);
    auto& unused = e.createObject("NoAIFinishLines", race.lines);
    l.half->AI1LapCOmplete = &e.createObject("AI1", &unused);
    l.half->AI2LapCOmplete = &e.createObject("AI2", &unused);
    l.half->AI3LapCOmplete = &e.createObject("AI3", &unused);
    return l;
}

// Shared by both three-lap scenes. It expects race.bestLap and three entries in race.laps, so the
// setup must ask for laps = 3 and bestLap = true. The finish gets the half-way object here, while
// the half-way trigger already holds the finish, so each line can reach the other.
LapComplete& threeLapFinish(RaceScene& race, const Lines& lines) {
    auto& lap = lines.finish->addComponent<LapComplete>();
    lap.LapCompleteTrig = lines.finish;
    lap.HalfLapTrig = lines.halfWay;
    lap.MinuteDisplay = race.bestLap.minutes;
    lap.SecondDisplay = race.bestLap.seconds;
    lap.MilliDisplay = race.bestLap.tenths;
    // Addresses of the component's own fields, one row per lap, with columns for minutes, seconds
    // and tenths. For example, rows[1][2] points at secondLapMilliDisplay, so the pass with i = 1
    // stores race.laps[1].tenths there.
    engine::GameObject** rows[3][3] = {
        {&lap.firstLapMinuteDisplay, &lap.firstLapSecondDisplay, &lap.firstLapMilliDisplay},
        {&lap.secondLapMinuteDisplay, &lap.secondLapSecondDisplay, &lap.secondLapMilliDisplay},
        {&lap.thirdLapMinuteDisplay, &lap.thirdLapSecondDisplay, &lap.thirdLapMilliDisplay},
    };
    for (size_t i = 0; i < 3; ++i) {
        *rows[i][0] = race.laps[i].minutes;
        *rows[i][1] = race.laps[i].seconds;
        *rows[i][2] = race.laps[i].tenths;
    }
    lap.LapCounter = race.lapCounter;
    lap.raceEndedPanel = race.resultsPanel;
    wireFinish(lap, race);
    lap.TimeManager = race.lapTimer;
    return lap;
}

// The race's best lap is kept as the circuit's ghost, and the ghost kept before drives beside the
// player (when the store names one and the player has not switched it off).
void raceTheGhost(engine::Engine& e, RaceScene& race, LapComplete& finish, const char* mode) {
    // The circuit is read from the scene context, and the same value labels the recorded poses and
    // looks up the stored ghost, so a lap saved here can be found again under it.
    const std::string& circuit = e.extension<SceneContext>().circuit;
    auto& poses = race.player.root->addComponent<replay::LapPoseRecorder>();
    poses.circuit = circuit;
    poses.mode = mode;
    finish.bestLapListener = &poses;
    // The recorder is attached before this lookup, so a circuit with no ghost yet still has its
    // laps recorded. An empty path just means that no second car is built.
    const std::filesystem::path file = replay::storedGhost(e.prefs(), circuit);
    if (file.empty()) return;
    // A replay that cannot be loaded costs the player the ghost and nothing more: the error
    // becomes a warning and the scene carries on. Exceptions of other types still leave the
    // function.
    try {
        buildGhostCar(e, replay::loadFor(file, circuit, mode).lap);
    } catch (const replay::ReplayError& error) {
        e.log().write(engine::LogType::Warning, fmt::format("no ghost car: {}", engine::fitForLog(error.what())));
    }
}

// Uses the same three displays that threeLapFinish gives to LapComplete, so the stored time and a
// new best lap appear in one place. The setup must have bestLap = true.
void showStoredLap(RaceScene& race) {
    auto& stored = race.lines->addComponent<LoadLapTIme>();
    stored.minDisplay = race.bestLap.minutes;
    stored.secDisplay = race.bestLap.seconds;
    stored.milliDisplay = race.bestLap.tenths;
}

// Progress numbers from checkpoints under one marker, spread evenly over the first `share` of the
// lap; the head-up display's race position reads them. A checkpoint must not reach the start grid,
// or the cars behind the line would start with its progress.
void placeCheckpoints(engine::Engine& e, RaceScene& race, float share) {
    auto& markers = e.createObject("Checkpoints", race.lines);
    markers.addComponent<CheckpointsMarkers>();
    constexpr int kCheckpoints = 16;
    for (int i = 0; i < kCheckpoints; ++i) {
        // The half step keeps checkpoints off both ends of the range. With share = 1 the first
        // lies at 0.5/16 = 0.03125 of the lap and the last at 15.5/16 = 0.96875; with share = 0.9
        // the last moves back to about 0.872.
        size_t at = race.track.atFraction((static_cast<float>(i) + 0.5f) / kCheckpoints * share);
        auto& checkpoint =
            triggerAcross(e, &markers, race.track, at, fmt::format("Checkpoint {}", i + 1).c_str(), "Untagged")
                .addComponent<CarPosition>();
        // The standing is optional, so it is tested first. Checkpoints are appended in driving
        // order, from the one nearest the start onwards.
        if (race.standing) race.standing->checkpoints.push_back(&checkpoint);
    }
}

}  // namespace

void buildTimeChallenge(engine::Engine& e) {
    const RaceSetup setup{.circuitFile = kShortCircuit,
                          .title = race_modes::kTimeChallenge.title,
                          .laps = 3,
                          .aiCars = 0,
                          .clockOnlyRestart = true,
                          .bestLap = true,
                          .aiResults = false,
                          .finishOrder = false};
    RaceScene race = buildRaceScene(e, setup);
    Lines lines = finishAndHalfWay(e, race);
    // The finish component must exist before the ghost is set up, because the pose recorder is
    // registered on it as its best-lap listener.
    raceTheGhost(e, race, threeLapFinish(race, lines), race_modes::kTimeChallenge.scene);
    showStoredLap(race);
}

void buildBestTimeAttack(engine::Engine& e) {
    const RaceSetup setup{.circuitFile = kOneLapCircuit,
                          .title = race_modes::kBestTimeAttack.title,
                          .laps = 1,
                          .aiCars = 3,
                          .clockOnlyRestart = false,
                          .bestLap = false,
                          .aiResults = true,
                          .finishOrder = false};
    RaceScene race = buildRaceScene(e, setup);
    Lines lines = finishAndHalfWay(e, race);

    // The finish line carries LapCompleteHuman here in place of the three-lap LapComplete, and
    // fills a single lap row.
    auto& human = lines.finish->addComponent<LapCompleteHuman>();
    human.firstLapMinuteDisplay = race.laps[0].minutes;
    human.firstLapSecondDisplay = race.laps[0].seconds;
    human.firstLapMilliDisplay = race.laps[0].tenths;
    human.LapCounter = race.lapCounter;
    human.raceEndedPanel = race.resultsPanel;
    wireFinish(human, race);
    human.TimeManager = race.lapTimer;
    human.halfLineTrigger = lines.halfWay;
    for (auto& car : race.ai) human.lapCompleteAiCars.push_back(car.root);

    // Each AI car's own finish line, armed at the half-way point.
    auto& aiLines = e.createObject("AIFinishLines", race.lines);
    std::array<engine::GameObject*, 3> aiLine{};
    // Takes the shared AiFinishLine base so that one lambda serves three component types. The
    // index i ties together a result row, a slot in aiLine and, further down, a driver in the
    // placings.
    auto place = [&](int i, AiFinishLine& line) {
        line.MinuteDisplay = race.aiResults[static_cast<size_t>(i)].minutes;
        line.SecondDisplay = race.aiResults[static_cast<size_t>(i)].seconds;
        line.MilliDisplay = race.aiResults[static_cast<size_t>(i)].tenths;
        aiLine[static_cast<size_t>(i)] = &line.gameObject();
    };
    place(0, triggerAcross(e, &aiLines, race.track, 0, "AI1FinishLine", "Untagged").addComponent<LapCOmpleteAI1>());
    place(1, triggerAcross(e, &aiLines, race.track, 0, "AI2FinishLine", "Untagged").addComponent<LapCompleteAI2>());
    place(2, triggerAcross(e, &aiLines, race.track, 0, "AI3FinishLine", "Untagged").addComponent<LapCompleteAI3>());
    lines.half->AI1LapCOmplete = aiLine[0];
    lines.half->AI2LapCOmplete = aiLine[1];
    lines.half->AI3LapCOmplete = aiLine[2];

    // The arming lines are staggered, so a car meets them at 0.5, 0.55 and 0.6 of the lap in turn.
    auto& aiHalf = triggerAcross(e, race.lines, race.track, race.track.atFraction(0.55f), "AIHalfLapLine", "Untagged")
                       .addComponent<halfLapCompleteAI2>();
    aiHalf.AI1LapCOmplete = aiLine[0];
    aiHalf.AI2LapCOmplete = aiLine[1];
    aiHalf.AI3LapCOmplete = aiLine[2];
    auto& third = triggerAcross(e, race.lines, race.track, race.track.atFraction(0.6f), "AI3HalfLapLine", "Untagged")
                      .addComponent<halfLapCompleteAI3>();
    third.halfLapCompleteAI3_deactivate = &e.createObject("AI3HalfLapMarker", race.lines);
    third.AI2LapCOmplete = aiLine[1];
    third.gameObject().addComponent<halfLapCompleAI1>();

    // The shorter share ends the checkpoints at about 0.872 of the lap, clear of the grid behind
    // the line.
    placeCheckpoints(e, race, 0.9f);
    auto& placings = race.resultsPanel->addComponent<ResultPlacings>();
    placings.player = &human;
    // Each finish line is paired with the rule of its own type. The order must match names, where
    // the player comes first and the drivers follow.
    placings.drivers = {{aiLine[0]->getComponent<LapCOmpleteAI1>(), &LapCOmpleteAI1::rule},
                        {aiLine[1]->getComponent<LapCompleteAI2>(), &LapCompleteAI2::rule},
                        {aiLine[2]->getComponent<LapCompleteAI3>(), &LapCompleteAI3::rule}};
    placings.places.assign(race.places.begin(), race.places.end());
    placings.names = {"You", "Driver 1", "Driver 2", "Driver 3"};
    placings.winner = race.winner;
    if (race.standing) race.standing->placings = &placings;
}

void buildBestTimeAttackNew(engine::Engine& e) {
    const RaceSetup setup{.circuitFile = kLongCircuit,
                          .title = race_modes::kGrandPrix.title,
                          .laps = 3,
                          .aiCars = 3,
                          .clockOnlyRestart = false,
                          .bestLap = true,
                          .aiResults = false,
                          .finishOrder = true};
    RaceScene race = buildRaceScene(e, setup);
    Lines lines = finishAndHalfWay(e, race);
    // The returned component is not needed, as this scene attaches no pose recorder or ghost car.
    threeLapFinish(race, lines);
    showStoredLap(race);

    placeCheckpoints(e, race, 1);

    // The finishing order: its own line over the finish line, which stays on for every car.
    auto& orderLine = triggerAcross(e, race.lines, race.track, 0, "FinishOrderLine", "Untagged");
    auto& order = orderLine.addComponent<FinishOrder>();
    order.laps = setup.laps;
    // Links both ways: the car's LapProgress points to the order, and the order lists the car. The
    // order in which cars are passed matters, because the player has to come first to agree with
    // placings.names.
    auto progress = [&](engine::GameObject& car) {
        auto& p = car.addComponent<LapProgress>();
        p.order = &order;
        p.lapLine = &orderLine;
        p.halfWayLine = lines.halfWay;
        order.cars.push_back(&p);
    };
    progress(*race.player.root);
    for (auto& car : race.ai) progress(*car.root);
    auto& placings = race.resultsPanel->addComponent<ResultPlacings>();
    // Placings come from the shared finish order here, where the one-lap race supplies the
    // player's finish and a list of drivers instead.
    placings.order = &order;
    placings.places.assign(race.places.begin(), race.places.end());
    placings.names = {"You", "Driver 1", "Driver 2", "Driver 3"};
    placings.winner = race.winner;
    if (race.standing) race.standing->placings = &placings;

    // Waypoints "1" to "7", and the cars' waypoint measures.
    auto& waypoints = e.createObject("Waypoints", race.lines);
    // The quarter step puts waypoint "1" at 0.25/7, about 0.036 of the lap, and waypoint "7" at
    // 6.25/7, about 0.893. The number serves as both name and tag.
    for (int i = 0; i < 7; ++i) {
        std::string tag = std::to_string(i + 1);
        triggerAcross(e, &waypoints, race.track, race.track.atFraction((static_cast<float>(i) + 0.25f) / 7),
                      tag.c_str(), tag.c_str());
    }
    race.player.root->addComponent<LastWaypoint>();
    auto& ranking = e.createObject("WaypointManager").addComponent<WaypointManagerScript>();
    // The player is entered first, then the AI cars in race.ai order. Every car gets a
    // CarWaypoint, but GetIndividualLap goes on the AI cars alone.
    ranking.carObjects.push_back(race.player.root);
    race.player.root->addComponent<CarWaypoint>();
    for (auto& car : race.ai) {
        car.root->addComponent<CarWaypoint>();
        car.root->addComponent<GetIndividualLap>();
        ranking.carObjects.push_back(car.root);
    }
}

}  // namespace scenes
