#pragma once
// The race clock: the time of the current lap, class-wide so the finish lines can read it at a
// crossing. Advances by the scaled frame time while its object is active and shows itself on
// three labels.

#include <string>

#include "engine/core/game_object.hpp"
#include "race/rules/lap_time.hpp"

class LapTimeManager : public engine::BehaviourOf<LapTimeManager> {
public:
    static int MinuteCount;
    static int SecondCount;
    static float MilliCount;  // tenths of a second, despite the name
    static std::string MilliDisplay;
    static float rawTime;  // plain sum of frame times since the last zeroing

    // The clock's counters as a lap time.
    static LapTime reading() { return {MinuteCount, SecondCount, MilliCount}; }
    // Zeroes the four counters of the lap in progress; MilliDisplay stays.
    static void zeroClock();
    // Program-start values of all class-wide fields (tests, race set-up).
    static void resetClassState();

    engine::GameObject* MinuteBox = nullptr;
    engine::GameObject* SecondBox = nullptr;
    engine::GameObject* MilliBox = nullptr;
    engine::GameObject* raceEndedPanel = nullptr;

    // At creation: hides the results panel.
    void awake() override;
    void update() override;
};

// The clock's reading as a finish line keeps it from its last crossing.
struct ClockCapture {
    int mins = 0;
    int secs = 0;
    float millis = 0;

    // Copies LapTimeManager::reading() into the three fields.
    void captureClock() {
        const LapTime lap = LapTimeManager::reading();
        mins = lap.minutes;
        secs = lap.seconds;
        millis = lap.tenths;
    }
    LapTime capturedLap() const { return {mins, secs, millis}; }
};
