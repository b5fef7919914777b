/*
 * Keeps the lap timer and the control objects inactive through a 3-2-1 count, then starts music,
 * clock and controls together. awake() hands the count to the engine as a routine, whose waits of
 * 0.5 s and then 1 s per digit set the pace.
 */
#include "race/rules/count_down.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/text.hpp"
#include "race/rules/lap_time_manager.hpp"

void CountDown::awake() {
    LapTimer->setActive(false);
    engine().startRoutine(*this, CountStart());
    for (engine::GameObject* o : CarControls) o->setActive(false);
}

void CountDown::showDigit(const char* digit) {
    countDown->getComponent<engine::ui::Text>()->setText(digit);
    GetReady->play();
    countDown->setActive(true);
}

engine::Routine CountDown::CountStart() {
    co_await engine::waitSeconds(0.5f);
    showDigit("3");
    LapTimer->setActive(false);
    co_await engine::waitSeconds(1);
    countDown->setActive(false);
    showDigit("2");
    co_await engine::waitSeconds(1);
    countDown->setActive(false);
    showDigit("1");
    co_await engine::waitSeconds(1);
    countDown->setActive(false);
    GoAudio->play();
    musicBackground->play();
    LapTimer->setActive(true);
    // Zeroed in the same step as the timer's activation, so the lap starts from 0 whatever an
    // earlier race left in the class-wide counters.
    LapTimeManager::zeroClock();
    for (engine::GameObject* o : CarControls) o->setActive(true);
}
