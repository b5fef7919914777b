/*
 * Decides a race of one lap. The AI finish lines share one implementation, steered by a rule per
 * car: a contact of the matching car raises the rule's counter through a pointer, and the first
 * one shows the real time. The player's first crossing shows the player's time, gives a drawn time
 * to each AI line found that is still at its initial count, and then runs the finish sequence.
 */
#include "race/rules/one_lap_race.hpp"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.hpp"
#include "race/rules/lap_time_manager.hpp"

int LapCompleteHuman::lapdone_Human = 0;
int LapCompleteHuman::AI1Tracker = 0;
int LapCompleteHuman::AI2Tracker = 0;
int LapCompleteHuman::AI3Tracker = 0;
// These start values must match the initialCount in the rules below, because finished() compares
// the two.
int LapCOmpleteAI1::tracker = 2;
int LapCompleteAI2::tracker_2 = 4;
int LapCompleteAI3::tracker_3 = 6;

const AiFinishLineRule LapCOmpleteAI1::rule{
    "AI1", 2, 84.26f, 94.26f, "AI1 just passed", &LapCOmpleteAI1::tracker, &LapCompleteHuman::AI1Tracker};
const AiFinishLineRule LapCompleteAI2::rule{
    "AI2", 4, 82.36f, 91.46f, "Ai2 just passed", &LapCompleteAI2::tracker_2, &LapCompleteHuman::AI2Tracker};
const AiFinishLineRule LapCompleteAI3::rule{
    "AI3", 6, 80.11f, 90.05f, "Ai3 just passed", &LapCompleteAI3::tracker_3, &LapCompleteHuman::AI3Tracker};

void LapCompleteHuman::resetClassState() {
    lapdone_Human = AI1Tracker = AI2Tracker = AI3Tracker = 0;
    // Takes the start values from the rules, through their counter pointers, so a changed
    // initialCount needs no edit here.
    for (const AiFinishLineRule* r : {&LapCOmpleteAI1::rule, &LapCompleteAI2::rule, &LapCompleteAI3::rule})
        *r->counter = r->initialCount;
}

void AiFinishLine::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag(rule_->tag)) return;
    *rule_->counter += 1;
    // Each pass replaces the captured time, but only the first reaches the labels: for AI1 the
    // counter goes from 2 to 3 and the time is shown, while at 4 the labels stay as they are.
    captureClock();
    if (*rule_->counter == rule_->initialCount + 1) showRealTime();
    engine::logMessage(engine().log(), rule_->passLogLine);
}

void AiFinishLine::showRealTime() { laptime::showResult(MinuteDisplay, SecondDisplay, MilliDisplay, capturedLap()); }

// Splits the drawn seconds into label parts by way of whole milliseconds. A draw of 84.26 becomes
// 84260 ms, that is 1 minute, 24 seconds and 260 ms, shown as 01", 24. and 260. The added 0.5 is
// needed because the cast cuts off the fraction.
void AiFinishLine::showMadeUpTime() {
    timeExhausted = engine().random().range(rule_->madeUpLow, rule_->madeUpHigh);
    // A time span rounded to whole milliseconds.
    const auto totalMs = static_cast<long long>(static_cast<double>(timeExhausted) * 1000.0 + 0.5);
    const long long ms = totalMs % 1000;
    const long long seconds = (totalMs / 1000) % 60;
    const long long minutes = totalMs / 60000;
    laptime::setLabel(SecondDisplay, fmt::format("{:02}.", seconds));
    laptime::setLabel(MilliDisplay, fmt::format("{:02}", ms));
    laptime::setLabel(MinuteDisplay, fmt::format("{:02}\"", minutes));
}

// Runs at start and again each frame, so the pointers follow finish lines that come or go during
// the race. A line that is not found leaves a null, which the crossing tests for.
void LapCompleteHuman::findAiFinishLines() {
    lapCOmpleteforAI1 = engine().findObjectOfType<LapCOmpleteAI1>();
    lapCompleteforAI2 = engine().findObjectOfType<LapCompleteAI2>();
    lapCompleteforAI3 = engine().findObjectOfType<LapCompleteAI3>();
}

void LapCompleteHuman::FirstLapFinishTImePopulated() {
    laptime::showResult(firstLapMinuteDisplay, firstLapSecondDisplay, firstLapMilliDisplay, capturedLap());
}

void LapCompleteHuman::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("playerCar")) return;
    captureClock();
    lapdone_Human += 1;
    // Only the crossing that takes the counter from 0 to 1 ends the race. Later ones still replace
    // the captured time but leave the labels and panel alone.
    if (lapdone_Human != 1) return;
    FirstLapFinishTImePopulated();
    raceEndedPanel->setActive(true);
    laptime::setLabel(LapCounter, std::to_string(lapdone_Human));
    // A made-up time only for a car that has not finished: a car past its line keeps its real time,
    // also when it has crossed again since, or crossed in this same physics step (before the
    // mirrors of the next frame).
    if (lapCOmpleteforAI1 && !lapCOmpleteforAI1->finished())
        lapCOmpleteforAI1->LapFinishTImePopulatedAI1BeforeCheckpoint();
    // For this car a counter of 4 means still racing, and 5 or more means its real time is already
    // on the labels.
    if (lapCompleteforAI2 && !lapCompleteforAI2->finished())
        lapCompleteforAI2->LapFinishTImePopulatedAI2BeforeCheckpoint();
    if (lapCompleteforAI3 && !lapCompleteforAI3->finished())
        lapCompleteforAI3->LapFinishTImePopulatedAI3BeforeCheckpoint();
    runFinishSequence();
    for (engine::GameObject* car : lapCompleteAiCars) car->setActive(false);
    halfLineTrigger->setActive(false);
}

void halfLapCompleteAI2::start() {
    for (engine::GameObject* o : {AI1LapCOmplete, AI2LapCOmplete, AI3LapCOmplete}) o->setActive(false);
}

void halfLapCompleteAI2::onTriggerEnter(engine::Collider&) {
    for (engine::GameObject* o : {AI1LapCOmplete, AI2LapCOmplete, AI3LapCOmplete}) o->setActive(true);
}

// Sets the opposite of what the contact of the third AI car sets: the second car's line is off and
// the other object on until then.
void halfLapCompleteAI3::start() {
    AI2LapCOmplete->setActive(false);
    halfLapCompleteAI3_deactivate->setActive(true);
}

void halfLapCompleteAI3::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("AI3")) return;
    halfLapCompleteAI3_deactivate->setActive(false);
    AI2LapCOmplete->setActive(true);
}
