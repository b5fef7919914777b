/*
 * Checks the race clock in three settings: the text helpers alone, a LapTimeManager on a bare
 * object with labels, and the countdown that starts the clock in the loaded timeChallenge scene.
 * Time enters through Engine::step, adds up in class-wide counters and comes out as label text, so
 * tests write the counters, step a frame and compare both. Those counters outlive a single engine,
 * which is why both fixtures reset them before and after each test. The countdown tests also read
 * the engine's trace, since each digit replaces the one before it on the label.
 */
#include <gtest/gtest.h>

#include "engine/physics/physics_world.hpp"
#include "engine/ui/text.hpp"
#include "race/rules/count_down.hpp"
#include "race/rules/lap_time.hpp"
#include "race/rules/lap_time_manager.hpp"
#include "race/vehicles/reverse.hpp"
#include "scenes/scenes.hpp"

namespace {

TEST(LapTimeText, LabelForms) {
    // Minutes and seconds are padded to two digits and carry their own separator, so the three
    // labels join into one reading such as 00"00.3. A hundred minutes just widens the text.
    EXPECT_EQ(laptime::minutesText(3), "03\"");
    EXPECT_EQ(laptime::minutesText(12), "12\"");
    EXPECT_EQ(laptime::minutesText(100), "100\"");
    EXPECT_EQ(laptime::secondsText(7), "07.");
    EXPECT_EQ(laptime::secondsText(42), "42.");
    struct Case {
        float tenths;
        const char* clock;
        const char* result;
    };
    // The running clock rounds tenths to a whole number, halves upwards, while the result form
    // keeps the fraction: 4.53 reads 5 on the clock and 4.53 in a result.
    for (auto c : {Case{4.53f, "5", "4.53"}, Case{4.47f, "4", "4.47"}, Case{9.6f, "10", "9.6"}, Case{0, "0", "0"},
                   Case{0.5f, "1", "0.5"}, Case{3.46f, "3", "3.46"}, Case{9.5f, "10", "9.5"}}) {
        EXPECT_EQ(laptime::tenthsClockText(c.tenths), c.clock) << c.tenths;
        EXPECT_EQ(laptime::tenthsResultText(c.tenths), c.result) << c.tenths;
    }
}

// The clock on a bare object with three labels, driven frame by frame.
class RaceClock : public ::testing::Test {
protected:
    void SetUp() override {
        LapTimeManager::resetClassState();
        engine::Engine::BuildScope scope(e);
        auto& timer = e.createObject("LapTimer");
        clock = &timer.addComponent<LapTimeManager>();
        clock->MinuteBox = &label("Minutes", timer);
        clock->SecondBox = &label("Seconds", timer);
        clock->MilliBox = &label("Millis", timer);
        clock->raceEndedPanel = &e.createObject("Panel");
    }
    void TearDown() override { LapTimeManager::resetClassState(); }
    engine::GameObject& label(const char* name, engine::GameObject& parent) {
        auto& obj = e.createObject(name, &parent);
        obj.addComponent<engine::ui::Text>();
        return obj;
    }
    std::string text(engine::GameObject* box) { return box->getComponent<engine::ui::Text>()->text(); }
    std::string shown() { return text(clock->MinuteBox) + text(clock->SecondBox) + text(clock->MilliBox); }

    engine::Engine e;
    LapTimeManager* clock = nullptr;
};

// No frame is stepped: the panel is already hidden when SetUp ends, although the field is assigned
// after the component is added.
TEST_F(RaceClock, HidesResultsPanelAtCreation) { EXPECT_FALSE(clock->raceEndedPanel->activeSelf()); }

TEST_F(RaceClock, QuarterSecondFrameAddsTwoAndAHalfTenths) {
    // MilliCount holds tenths of a second and rawTime whole seconds, so 0.25 s adds 2.5 to one and
    // 0.25 to the other. The very first step already counts in full.
    e.step(0.25f);
    EXPECT_FLOAT_EQ(LapTimeManager::MilliCount, 2.5f);
    EXPECT_FLOAT_EQ(LapTimeManager::rawTime, 0.25f);
    EXPECT_EQ(shown(), "00\"00.3");  // 2.5 rounds away from zero
}

TEST_F(RaceClock, CarriesShowInTheSameFrame) {
    struct Case {
        const char* name;
        int minutes, seconds;
        float tenths, frame;
        const char* shown;
        int expMinutes, expSeconds;
        float expTenths;
    };
    // A carry sets the tenths to 0 and drops the remainder: 9.9 + 0.2 = 10.1 becomes one second
    // and 0 tenths, and 2 + 15 = 17 still gives just one second. The carry tests the unrounded
    // value, so 9.6 shows as 10 without adding a second.
    const Case cases[] = {
        {"TenthsReachTen", 0, 4, 9.9f, 0.02f, "00\"05.0", 0, 5, 0},
        {"LongFrameCarriesOneSecondOnly", 0, 0, 2, 1.5f, "00\"01.0", 0, 1, 0},
        {"MinuteCarry", 0, 59, 9.95f, 0.01f, "01\"00.0", 1, 0, 0},
        {"NineSixShowsTen", 0, 0, 9.6f, 0, "00\"00.10", 0, 0, 9.6f},
        {"HundredMinutes", 100, 0, 0, 0, "100\"00.0", 100, 0, 0},
    };
    e.time().maximumDeltaTime = 2;  // let a 1.5 s frame through
    e.step(1.0f / 60);              // start the clock
    for (const Case& c : cases) {
        LapTimeManager::MinuteCount = c.minutes;
        LapTimeManager::SecondCount = c.seconds;
        LapTimeManager::MilliCount = c.tenths;
        // rawTime runs on from case to case, so its growth is compared. It takes the whole frame
        // even where the counters drop a remainder: the 1.5 s frame adds 1.5 here but one second
        // to the clock.
        float raw = LapTimeManager::rawTime;
        e.step(c.frame);
        EXPECT_EQ(shown(), c.shown) << c.name;
        EXPECT_EQ(LapTimeManager::MinuteCount, c.expMinutes) << c.name;
        EXPECT_EQ(LapTimeManager::SecondCount, c.expSeconds) << c.name;
        EXPECT_NEAR(LapTimeManager::MilliCount, c.expTenths, 1e-5f) << c.name;
        EXPECT_NEAR(LapTimeManager::rawTime, raw + std::min(c.frame, e.time().maximumDeltaTime), 1e-5f) << c.name;
    }
}

// zeroClock clears the counters but leaves the label text and MilliDisplay alone; the labels
// change at the next update, where 0.05 s is 0.5 tenths and rounds to 1.
TEST_F(RaceClock, ZeroingKeepsLabelsUntilTheNextFrame) {
    for (int i = 0; i < 90; ++i) e.step(1.0f / 60);
    std::string before = shown();
    LapTimeManager::zeroClock();
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(LapTimeManager::rawTime, 0.0f);
    EXPECT_FALSE(LapTimeManager::MilliDisplay.empty());
    e.step(0.05f);
    EXPECT_EQ(shown(), "00\"00.1");
}

TEST_F(RaceClock, StandsStillWhilePausedOrSwitchedOff) {
    e.step(0.1f);
    e.setTimeScale(0);
    e.step(0.5f);
    EXPECT_FLOAT_EQ(LapTimeManager::rawTime, 0.1f);
    e.setTimeScale(1);
    clock->gameObject().setActive(false);
    e.step(0.5f);
    EXPECT_FLOAT_EQ(LapTimeManager::rawTime, 0.1f);
}

// The countdown in the real race scene, observed through its labels and objects.
class Countdown : public ::testing::Test {
protected:
    void SetUp() override {
        LapTimeManager::resetClassState();
        e.extension<engine::PhysicsWorld>();
        e.application().assetsRoot = RACER_ASSETS_DIR;
        scenes::registerAll(e.scenes());
        // The sink is set before the scene loads, so lines written during loading are kept too.
        e.setTraceSink([this](std::string_view line) { trace.emplace_back(line); });
        e.loadSceneNow("timeChallenge");
        LapTimeManager::rawTime = 42;  // left over from an earlier race
    }
    void TearDown() override {
        LapTimeManager::resetClassState();
        Reverse::resetStatics();  // its button goes with the engine, without hooks
    }
    // The small tolerance lets a summed time that falls a hair short of t count as reached,
    // instead of running one frame more.
    void runUntil(double t) {
        while (e.time().time + 1e-9 < t) e.step(1.0f / 60);
    }
    // A trace line reads time, frame number, kind, then details, as in "0.500 30 text ...". The
    // spaces around kind make it match as a whole word, not as part of a path.
    std::vector<std::string> linesOf(std::string_view kind) {
        std::vector<std::string> out;
        for (auto& l : trace)
            if (l.find(std::string(" ") + std::string(kind) + " ") != std::string::npos) out.push_back(l);
        return out;
    }
    engine::Engine e;
    std::vector<std::string> trace;
};

TEST_F(Countdown, ShowsDigitsThenStartsTheClock) {
    auto* label = e.find("HUD/CountDown");
    auto* timer = e.find("HUD/LapTimer");
    auto* start = e.find("StartObjects/PlayerStart");
    ASSERT_TRUE(label && timer && start);
    EXPECT_FALSE(timer->activeSelf());
    EXPECT_FALSE(start->activeSelf());
    runUntil(3.5);
    std::vector<std::string> texts;
    for (auto& l : linesOf("text"))
        if (l.find("HUD/CountDown") != std::string::npos) texts.push_back(l);
    EXPECT_EQ(texts, (std::vector<std::string>{"0.500 30 text HUD/CountDown \"3\"", "1.500 90 text HUD/CountDown \"2\"",
                                               "2.500 150 text HUD/CountDown \"1\""}));
    EXPECT_EQ(linesOf("play").size(), 5u);  // three beeps, the start sound and the music
    EXPECT_TRUE(timer->activeSelf());
    EXPECT_TRUE(start->activeSelf());
    EXPECT_FALSE(label->activeSelf());
    EXPECT_EQ(LapTimeManager::rawTime, 0.0f);
    runUntil(4.5);
    EXPECT_NEAR(LapTimeManager::rawTime, 1.0f, 1e-4f);  // first update in the frame after the start
}

TEST_F(Countdown, PauseDelaysTheStartByItsLength) {
    runUntil(1.0);
    e.setTimeScale(0);
    for (int i = 0; i < 120; ++i) e.step(1.0f / 60);  // two real seconds paused
    e.setTimeScale(1);
    while (!e.find("HUD/LapTimer")->activeSelf()) e.step(1.0f / 60);
    // One second before the pause, two paused and 2.5 after it make 5.5 s of unscaled time, while
    // scaled time still reads the usual 3.5 s.
    EXPECT_NEAR(e.time().unscaledTime, 5.5, 1e-3);
    EXPECT_NEAR(e.time().time, 3.5, 1e-3);
}

}  // namespace
