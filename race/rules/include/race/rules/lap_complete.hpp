#pragma once
// The three-lap race's lines: the half-way line arms the finish line; the finish line counts the
// player's laps, shows and stores each lap, and ends the race at the third counted crossing.
// RaceFinish ends a race at the player's first contact; LoadLapTIme shows the stored lap.

#include "engine/core/collider.hpp"
#include "race/rules/finish_sequence.hpp"
#include "race/rules/lap_time_manager.hpp"

class HalfPointTrigger : public engine::BehaviourOf<HalfPointTrigger> {
public:
    engine::GameObject* LapCompleteTrig = nullptr;
    engine::GameObject* lastPoint = nullptr;
    engine::GameObject* AI1LapCOmplete = nullptr;
    engine::GameObject* AI2LapCOmplete = nullptr;
    engine::GameObject* AI3LapCOmplete = nullptr;

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    void setArmed(bool on);
};

// Told when the finish line takes a lap as the best lap, while the race clock still holds it.
class BestLapListener {
public:
    virtual ~BestLapListener() = default;
    virtual void onBestLap() = 0;
};

class LapComplete : public engine::BehaviourOf<LapComplete>, public FinishSequence, public ClockCapture {
public:
    static int lapdone_Human;
    static int lapdone_AI1;
    static int lapdone_AI2;
    static int lapdone_AI3;
    static void resetClassState();

    engine::GameObject* LapCompleteTrig = nullptr;
    engine::GameObject* HalfLapTrig = nullptr;
    engine::GameObject* MinuteDisplay = nullptr;
    engine::GameObject* SecondDisplay = nullptr;
    engine::GameObject* MilliDisplay = nullptr;
    engine::GameObject* firstLapMinuteDisplay = nullptr;
    engine::GameObject* firstLapSecondDisplay = nullptr;
    engine::GameObject* firstLapMilliDisplay = nullptr;
    engine::GameObject* secondLapMinuteDisplay = nullptr;
    engine::GameObject* secondLapSecondDisplay = nullptr;
    engine::GameObject* secondLapMilliDisplay = nullptr;
    engine::GameObject* thirdLapMinuteDisplay = nullptr;
    engine::GameObject* thirdLapSecondDisplay = nullptr;
    engine::GameObject* thirdLapMilliDisplay = nullptr;
    engine::GameObject* LapCounter = nullptr;
    engine::GameObject* raceEndedPanel = nullptr;
    int finalLapInt = 3;
    float rawTimeCheck = 0;
    BestLapListener* bestLapListener = nullptr;  // optional scene value: told of each best lap

    void LapFinishTImePopulated();
    void FirstLapFinishTImePopulated();
    void SecondLapFinishTImePopulated();
    void ThirdLapFinishTImePopulated();

    void onTriggerEnter(engine::Collider& other) override;
};

// Runs the shared finish sequence with CompleteTrig switched off along with the car; leaves the
// engine sound and the race clock (TimeManager is unused) alone.
class RaceFinish : public engine::BehaviourOf<RaceFinish>, public FinishSequence {
public:
    engine::GameObject* CompleteTrig = nullptr;

    void onTriggerEnter(engine::Collider& other) override;
};

class LoadLapTIme : public engine::BehaviourOf<LoadLapTIme> {
public:
    int minCount = 0;
    int secCount = 0;
    float milliCount = 0;
    engine::GameObject* minDisplay = nullptr;
    engine::GameObject* secDisplay = nullptr;
    engine::GameObject* milliDisplay = nullptr;

    void start() override;
};
