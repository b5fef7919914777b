#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/input_script.hpp"
#include "race/replay/replay_player.hpp"
#include "race/replay/replay_recorder.hpp"

namespace {

using Kind = engine::InputChange::Kind;

// These runs step at 50 frames a second.
constexpr float kReplayFrame = 1.0f / 50;

// Steers as a demo driver does, from its update: a new value most frames, the same one at times.
class Driver : public engine::BehaviourOf<Driver> {
public:
    void update() override {
        const auto n = engine().time().frameCount;
        engine().input().setAxis(engine::InputSource::Script, "Horizontal", static_cast<float>(n % 7) / 7 - 0.4f);
        engine().input().setAxis(engine::InputSource::Script, "Vertical", n % 40 < 30 ? 1.0f : 0.0f);
        if (n == 20) {
            if (engine::GameObject* b = engine().find("Button")) engine::clickObject(engine(), *b);
        }
    }
};

// What the axes read where the game reads them: every physics step and every update.
class Probe : public engine::BehaviourOf<Probe> {
public:
    std::vector<std::string>* seen = nullptr;
    void fixedUpdate() override { note("fixed"); }
    void update() override { note("update"); }

private:
    void note(const char* hook) {
        seen->push_back(std::string(hook) + " " + std::to_string(engine().time().frameCount) + " " +
                        std::to_string(engine().input().getAxis("Horizontal")) + " " +
                        std::to_string(engine().input().getAxis("Vertical")) + " " +
                        std::to_string(engine().input().getKey("space")));
    }
};

class Button : public engine::BehaviourOf<Button>, public engine::PointerHandler {
public:
    std::vector<std::string>* seen = nullptr;
    void onPointerClick() override { seen->push_back("click " + std::to_string(engine().time().frameCount)); }
};

// Frame and input of a run: a script's key between frames (space down at 0.1 s, up at 0.3 s).
const char* const kScript = "0.1 key space down\n0.3 key space up\n0.15 axis Horizontal 0.9\n";

struct RecordedRun {
    std::vector<std::string> seen;
    replay::Replay recorded;
};

void buildScene(engine::Engine& e, std::vector<std::string>& seen) {
    engine::Engine::BuildScope scope(e);
    e.createObject("Probe").addComponent<Probe>().seen = &seen;
    e.createObject("Button").addComponent<Button>().seen = &seen;
}

// A run of 60 frames driven by the driver and the script, recorded.
RecordedRun recordRun() {
    RecordedRun run;
    engine::Engine e;
    engine::InputScript script = engine::InputScript::parse(kScript);
    {
        engine::Engine::BuildScope scope(e);
        e.createObject("Driver").addComponent<Driver>();
    }
    buildScene(e, run.seen);
    replay::Recorder recorder(e, replay::Replay{.circuit = "Ring", .mode = "race", .fps = 50});
    for (int frame = 1; frame <= 60; ++frame) {
        script.applyDue(e, frame / 50.0);
        e.step(kReplayFrame);
    }
    run.recorded = recorder.replay();
    return run;
}

std::vector<std::string> playBack(const replay::Replay& recorded) {
    std::vector<std::string> seen;
    engine::Engine e;
    replay::Player* player;
    {
        engine::Engine::BuildScope scope(e);
        player = &e.createObject("Player").addComponent<replay::Player>();
        player->replay = &recorded;
    }
    buildScene(e, seen);
    while (!player->finished()) {
        player->beforeFrame();
        e.step(kReplayFrame);
    }
    return seen;
}

TEST(ReplayRun, PlaybackReadsTheSameInputInEveryStepAndUpdate) {
    const RecordedRun run = recordRun();
    EXPECT_EQ(run.recorded.frames, 60);
    ASSERT_NE(std::find(run.seen.begin(), run.seen.end(), "click 20"), run.seen.end());
    EXPECT_EQ(playBack(run.recorded), run.seen);
    // It went through the file too.
    EXPECT_EQ(playBack(replay::decode(replay::encode(run.recorded))), run.seen);
}

TEST(ReplayRun, ChangesAreStampedWithTheFrameTheyActIn) {
    const replay::Replay r = recordRun().recorded;
    auto find = [&](Kind kind, const std::string& name, float value) {
        for (const replay::InputEvent& e : r.events)
            if (e.kind == kind && e.name == name && e.value == value) return e;
        ADD_FAILURE() << name << " " << value << " not recorded";
        return replay::InputEvent{};
    };
    // The script's key at 0.1 s goes in before frame 5 (its end is 0.1 s).
    const replay::InputEvent space = find(Kind::Key, "space", 1);
    EXPECT_EQ(space.frame, 5);
    EXPECT_FALSE(space.inFrame);
    // The driver's steering is set while its frame runs.
    const replay::InputEvent steer = find(Kind::Axis, "Horizontal", 3.0f / 7 - 0.4f);
    EXPECT_EQ(steer.frame, 3);
    EXPECT_TRUE(steer.inFrame);
    EXPECT_EQ(find(Kind::Click, "Button", 0).frame, 20);
    // An axis set again to its value is kept once: the throttle changes at frames 1, 30, 40.
    int throttle = 0;
    for (const replay::InputEvent& e : r.events) throttle += e.name == "Vertical";
    EXPECT_EQ(throttle, 3);
}

// A recording that fills up keeps the whole frames before it and stays readable.
TEST(ReplayRun, AFullRecordingEndsWithTheLastWholeFrameAndStillReads) {
    engine::Engine e;
    replay::Recorder recorder(e, replay::Replay{.circuit = "Ring", .mode = "race", .fps = 50});
    // One change, then two a frame until past the limit, which then falls inside a frame.
    e.input().setAxis(engine::InputSource::Script, "Jump", 1);
    e.step(kReplayFrame);
    for (std::size_t change = 1; change <= replay::kMaxEvents; change += 2) {
        e.input().setAxis(engine::InputSource::Script, "Horizontal", change / 2 % 2 == 0 ? 1.0f : -1.0f);
        e.input().setAxis(engine::InputSource::Script, "Vertical", change / 2 % 2 == 0 ? 1.0f : -1.0f);
        e.step(kReplayFrame);
    }
    e.step(kReplayFrame);
    const replay::Replay r = recorder.replay();
    // The frame the limit fell in is left out whole: its first change too.
    ASSERT_EQ(r.events.size(), replay::kMaxEvents - 1);
    EXPECT_EQ(r.events[r.events.size() - 2].frame, r.events.back().frame);
    EXPECT_EQ(r.frames, r.events.back().frame);
    EXPECT_EQ(replay::decode(replay::encode(r)).events.size(), replay::kMaxEvents - 1);
}

TEST(ReplayRun, TheRecorderStopsObservingWhenItGoes) {
    engine::Engine e;
    {
        replay::Recorder recorder(e, {});
        e.input().setAxis(engine::InputSource::Script, "Horizontal", 1);
        EXPECT_EQ(recorder.replay().events.size(), 1u);
    }
    e.input().setAxis(engine::InputSource::Script, "Horizontal", 0.5f);  // no observer left to call
    SUCCEED();
}

}  // namespace
