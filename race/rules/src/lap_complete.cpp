/*
 * Runs the player's side of the three-lap race. The half-way trigger activates the finish line,
 * and a crossing captures the clock, shows and stores the lap, zeroes the clock and brings the
 * half-way trigger back. The class-wide lap counter starts at 1, so it gives the number of the lap
 * being driven. A separate finish trigger only runs the finish sequence, and a loader shows the
 * stored time when its scene starts.
 */
#include "race/rules/lap_complete.hpp"

#include "engine/core/engine.hpp"

int LapComplete::lapdone_Human = 1;
int LapComplete::lapdone_AI1 = 1;
int LapComplete::lapdone_AI2 = 1;
int LapComplete::lapdone_AI3 = 1;

void LapComplete::resetClassState() { lapdone_Human = lapdone_AI1 = lapdone_AI2 = lapdone_AI3 = 1; }

void HalfPointTrigger::setArmed(bool on) {
    for (engine::GameObject* o : {LapCompleteTrig, lastPoint, AI1LapCOmplete, AI2LapCOmplete, AI3LapCOmplete})
        o->setActive(on);
}

void HalfPointTrigger::start() { setArmed(false); }

void HalfPointTrigger::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().compareTag("playerCar")) setArmed(true);
}

// Reads the live counters instead of the capture; during a crossing both hold the same time,
// because the clock is zeroed only at the end.
void LapComplete::LapFinishTImePopulated() {
    laptime::showResult(MinuteDisplay, SecondDisplay, MilliDisplay, LapTimeManager::reading());
}

void LapComplete::FirstLapFinishTImePopulated() {
    laptime::showResult(firstLapMinuteDisplay, firstLapSecondDisplay, firstLapMilliDisplay, capturedLap());
}

void LapComplete::SecondLapFinishTImePopulated() {
    laptime::showResult(secondLapMinuteDisplay, secondLapSecondDisplay, secondLapMilliDisplay, capturedLap());
}

void LapComplete::ThirdLapFinishTImePopulated() {
    laptime::showResult(thirdLapMinuteDisplay, thirdLapSecondDisplay, thirdLapMilliDisplay, capturedLap());
}

void LapComplete::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("playerCar")) return;
    captureClock();
    engine::Prefs& prefs = engine().prefs();
    // Has to be read before the batch below stores this lap's time under the same key.
    rawTimeCheck = prefs.getFloat("RawTime");
    lapdone_Human += 1;
    if (LapTimeManager::rawTime <= rawTimeCheck) {
        LapFinishTImePopulated();
        if (bestLapListener) bestLapListener->onBestLap();
    }
    engine::Prefs::Batch storeTogether(prefs);  // one write for the four keys
    prefs.setInt("MinSave", LapTimeManager::MinuteCount);
    prefs.setInt("SecSave", LapTimeManager::SecondCount);
    prefs.setFloat("MilliSave", LapTimeManager::MilliCount);
    prefs.setFloat("RawTime", LapTimeManager::rawTime);
    // Already raised for this crossing: from 1, the first crossing gives 2, so lap 1's result is
    // shown and the label reads 2. At 4 the third lap is done, and the label shows finalLapInt
    // instead of a fourth lap.
    const int n = lapdone_Human;
    if (n == 2) {
        FirstLapFinishTImePopulated();
        laptime::setLabel(LapCounter, std::to_string(n));
    } else if (n == 3) {
        SecondLapFinishTImePopulated();
        laptime::setLabel(LapCounter, std::to_string(n));
    } else if (n >= 4) {
        raceEndedPanel->setActive(true);
        ThirdLapFinishTImePopulated();
        laptime::setLabel(LapCounter, std::to_string(finalLapInt));
        runFinishSequence();
    }
    HalfLapTrig->setActive(true);
    LapCompleteTrig->setActive(false);
    // Comes last because the stored values and the best-lap labels above read the live counters.
    LapTimeManager::zeroClock();
}

void RaceFinish::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("playerCar")) return;
    auto* own = getComponent<engine::Collider>();
    // The trigger's own collider serves as a once-only latch: the first contact disables it, and a
    // further contact returns early. Without a collider there is no latch, and the sequence runs
    // at each contact.
    if (own) {
        if (!own->enabled()) return;
        own->setEnabled(false);
    }
    runFinishSequence({.offWithCar = CompleteTrig, .stopsEngineSound = false, .stopsClock = false});
}

void LoadLapTIme::start() {
    const engine::Prefs& prefs = engine().prefs();
    minCount = prefs.getInt("MinSave");
    secCount = prefs.getInt("SecSave");
    milliCount = prefs.getFloat("MilliSave");
    laptime::showResult(minDisplay, secDisplay, milliDisplay, {minCount, secCount, milliCount});
}
