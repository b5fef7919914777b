/*
 * Keeps the lap clock in class-wide counters, advances them by the frame time and writes them to
 * three labels. A finish line that reads the counters gets the time as of the last update.
 */
#include "race/rules/lap_time_manager.hpp"

#include "engine/core/engine.hpp"
#include "race/rules/lap_time.hpp"

int LapTimeManager::MinuteCount = 0;
int LapTimeManager::SecondCount = 0;
float LapTimeManager::MilliCount = 0;
std::string LapTimeManager::MilliDisplay;
float LapTimeManager::rawTime = 0;

void LapTimeManager::zeroClock() {
    MinuteCount = 0;
    SecondCount = 0;
    MilliCount = 0;
    rawTime = 0;
}

void LapTimeManager::resetClassState() {
    zeroClock();
    MilliDisplay.clear();
}

void LapTimeManager::awake() { raceEndedPanel->setActive(false); }

void LapTimeManager::update() {
    float dt = engine().time().deltaTime;
    // Keeps the excess that the carry below drops: with MilliCount at 9.9, a frame of 0.02 s gives
    // 10.1 and then 0 there, but the full 0.02 is added here.
    rawTime += dt;
    MilliCount += dt * 10;
    if (MilliCount >= 10) {
        MilliCount = 0;  // the excess is dropped, and at most one second carries per frame
        SecondCount += 1;
    }
    if (SecondCount >= 60) {
        SecondCount = 0;
        MinuteCount += 1;
    }
    MilliDisplay = laptime::tenthsClockText(MilliCount);
    laptime::setLabel(MilliBox, MilliDisplay);
    laptime::setLabel(SecondBox, laptime::secondsText(SecondCount));
    laptime::setLabel(MinuteBox, laptime::minutesText(MinuteCount));
}
