#pragma once
// The one-lap race: the player's finish line ends the race at the first crossing and fills in a
// made-up finishing time for every AI car that has not finished; each AI car has a finish line
// of its own that counts its passes in a class-wide counter. Half-lap triggers arm them.

#include <vector>

#include "engine/core/collider.hpp"
#include "race/rules/finish_sequence.hpp"
#include "race/rules/lap_time_manager.hpp"

// One AI car's finish line. The three classes differ only in the values of this description.
struct AiFinishLineRule {
    const char* tag;   // collider tag that counts ("AI1" ...)
    int initialCount;  // class-wide counter at program start; finished at initialCount + 1
    float madeUpLow;   // made-up finishing time interval, seconds, both ends included
    float madeUpHigh;
    const char* passLogLine;
    int* counter;  // the class's pass counter
    int* mirror;   // LapCompleteHuman's mirror of it
};

class AiFinishLine : public engine::Behaviour, public ClockCapture {
public:
    explicit AiFinishLine(const AiFinishLineRule& rule) : rule_(&rule) {}

    engine::GameObject* MinuteDisplay = nullptr;
    engine::GameObject* SecondDisplay = nullptr;
    engine::GameObject* MilliDisplay = nullptr;
    float timeExhausted = 0;

    void update() override { *rule_->mirror = *rule_->counter; }
    void onTriggerEnter(engine::Collider& other) override;
    // The car has completed its lap: its real time is on the labels.
    bool finished() const { return *rule_->counter > rule_->initialCount; }

protected:
    // The time taken at the car's last pass, tenths in the result form.
    void showRealTime();
    // A finishing time drawn from the car's interval, shown with milliseconds.
    void showMadeUpTime();

private:
    const AiFinishLineRule* rule_;
};

class LapCOmpleteAI1 : public engine::ComponentOf<LapCOmpleteAI1, AiFinishLine> {
public:
    static int tracker;
    static const AiFinishLineRule rule;
    LapCOmpleteAI1() : ComponentOf(rule) {}
    void LapFinishTImePopulated() { showRealTime(); }
    void LapFinishTImePopulatedAI1BeforeCheckpoint() { showMadeUpTime(); }
};

class LapCompleteAI2 : public engine::ComponentOf<LapCompleteAI2, AiFinishLine> {
public:
    static int tracker_2;
    static const AiFinishLineRule rule;
    LapCompleteAI2() : ComponentOf(rule) {}
    void LapFinishTImePopulatedAI2() { showRealTime(); }
    void LapFinishTImePopulatedAI2BeforeCheckpoint() { showMadeUpTime(); }
};

class LapCompleteAI3 : public engine::ComponentOf<LapCompleteAI3, AiFinishLine> {
public:
    static int tracker_3;
    static const AiFinishLineRule rule;
    LapCompleteAI3() : ComponentOf(rule) {}
    void LapFinishTImePopulatedAI3() { showRealTime(); }
    void LapFinishTImePopulatedAI3BeforeCheckpoint() { showMadeUpTime(); }
};

class LapCompleteHuman : public engine::BehaviourOf<LapCompleteHuman>, public FinishSequence, public ClockCapture {
public:
    static int lapdone_Human;
    static int AI1Tracker;
    static int AI2Tracker;
    static int AI3Tracker;
    // Program-start values of this class's counters and of the AI finish lines' counters.
    static void resetClassState();

    engine::GameObject* firstLapMinuteDisplay = nullptr;
    engine::GameObject* firstLapSecondDisplay = nullptr;
    engine::GameObject* firstLapMilliDisplay = nullptr;
    engine::GameObject* LapCounter = nullptr;
    engine::GameObject* raceEndedPanel = nullptr;
    LapCOmpleteAI1* lapCOmpleteforAI1 = nullptr;
    LapCompleteAI2* lapCompleteforAI2 = nullptr;
    LapCompleteAI3* lapCompleteforAI3 = nullptr;
    engine::GameObject* halfLineTrigger = nullptr;
    std::vector<engine::GameObject*> lapCompleteAiCars;

    void FirstLapFinishTImePopulated();

    void start() override { findAiFinishLines(); }
    void update() override { findAiFinishLines(); }
    void onTriggerEnter(engine::Collider& other) override;

private:
    void findAiFinishLines();
};

// Arms the three AI finish lines at the first contact of any collider.
class halfLapCompleteAI2 : public engine::BehaviourOf<halfLapCompleteAI2> {
public:
    engine::GameObject* AI1LapCOmplete = nullptr;
    engine::GameObject* AI2LapCOmplete = nullptr;
    engine::GameObject* AI3LapCOmplete = nullptr;
    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
};

// Arms the second AI car's finish line when the third AI car passes.
class halfLapCompleteAI3 : public engine::BehaviourOf<halfLapCompleteAI3> {
public:
    engine::GameObject* halfLapCompleteAI3_deactivate = nullptr;
    engine::GameObject* AI2LapCOmplete = nullptr;
    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
};

class halfLapCompleAI1 : public engine::BehaviourOf<halfLapCompleAI1> {};
