/*
 * Checks when coroutine routines start, resume and end, as the engine steps frame by frame. A
 * runner behaviour launches its routine from start, and the routine marks the frame number each
 * time it gets past a wait. The expected frames therefore count the first step, in which start
 * runs, as frame 1. Other tests check that switching off or destroying the owner frees the
 * coroutine, and that an exception ends it.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "fixed_frame.hpp"

#include <string>
#include <vector>

namespace {

using enginetest::kFrame;

// An operation that the test completes by hand, to choose the frame in which the wait may end.
struct Flag : engine::AsyncOperation {
    bool done = false;
    bool isDone() const override { return done; }
};

// Records (frame, step) each time its routine passes a wait.
class Runner : public engine::BehaviourOf<Runner> {
public:
    std::vector<std::pair<int64_t, int>> marks;
    // Also keeps the lambda alive: a coroutine made from a capturing lambda reads its captures
    // through the lambda object, so this must not be replaced while the routine runs.
    std::function<engine::Routine(Runner&)> body;
    void start() override { engine().startRoutine(*this, body(*this)); }
    void mark(int step) { marks.emplace_back(engine().time().frameCount, step); }
};

Runner& addRunner(engine::Engine& e, std::function<engine::Routine(Runner&)> body) {
    engine::Engine::BuildScope scope(e);
    auto& r = e.createObject("runner").addComponent<Runner>();
    r.body = std::move(body);
    return r;
}

TEST(Routines, RunAtOnceUpToFirstWaitThenOncePerFrame) {
    engine::Engine e;
    auto& r = addRunner(e, [](Runner& self) -> engine::Routine {
        self.mark(0);
        co_await engine::nextFrame();
        self.mark(1);
        co_await engine::nextFrame();
        self.mark(2);
    });
    e.step(kFrame);  // start runs, routine marks 0 in frame 1
    e.step(kFrame);
    e.step(kFrame);
    e.step(kFrame);
    EXPECT_EQ(r.marks, (std::vector<std::pair<int64_t, int>>{{1, 0}, {2, 1}, {3, 2}}));
    // A finished routine is dropped from the engine, not kept as an ended entry.
    EXPECT_EQ(e.routineCount(), 0);
}

TEST(Routines, ScaledSecondsWaitHonoursPause) {
    engine::Engine e;
    auto& r = addRunner(e, [](Runner& self) -> engine::Routine {
        co_await engine::waitSeconds(0.5f);
        self.mark(1);
    });
    e.step(0.1f);  // started at game time 0.1: due at 0.6
    // Game time reaches 0.5 here, still short of 0.6. The twenty paused frames add to the frame
    // count but not to game time.
    for (int i = 0; i < 4; ++i) e.step(0.1f);
    EXPECT_TRUE(r.marks.empty());
    e.setTimeScale(0);
    for (int i = 0; i < 20; ++i) e.step(0.1f);
    EXPECT_TRUE(r.marks.empty());
    e.setTimeScale(1);
    e.step(0.1f);
    ASSERT_EQ(r.marks.size(), 1u);
    // Frame 26 is 1 starting frame, 4 running, 20 paused and 1 more that brings game time to 0.6.
    EXPECT_EQ(r.marks[0].first, 26);
}

TEST(Routines, SixtyFramesOfASecondWaitResumeOnTheSixtieth) {
    engine::Engine e;
    auto& r = addRunner(e, [](Runner& self) -> engine::Routine {
        co_await engine::waitSeconds(1.0f);
        self.mark(1);
    });
    e.step(kFrame);
    for (int i = 0; i < 60; ++i) e.step(kFrame);
    ASSERT_EQ(r.marks.size(), 1u);
    // The wait begins in frame 1, so its sixtieth frame is number 61.
    EXPECT_EQ(r.marks[0].first, 61);
}

// Game time is a sum of float frame times: where it lands a rounding short of the wake time, the
// wait still ends on the frame that reaches it.
TEST(Routines, AScaledWaitEndsOnTheFrameThatReachesItsTimeDespiteRounding) {
    struct Case {
        float frame;
        float wait;
        int64_t resumeFrame;
    };
    // The wait starts after one frame: with 0.1 s frames and a 0.3 s wait it is due at 0.4, which
    // is frame 4.
    for (const Case& c : {Case{0.1f, 0.3f, 4}, Case{0.05f, 0.15f, 4}, Case{0.1f, 0.6f, 7}, Case{0.2f, 0.6f, 4}}) {
        engine::Engine e;
        auto& r = addRunner(e, [wait = c.wait](Runner& self) -> engine::Routine {
            co_await engine::waitSeconds(wait);
            self.mark(1);
        });
        // Steps exactly as far as the expected frame: a late wake-up leaves no mark at all, and an
        // early one shows a lower frame number.
        for (int i = 0; i < c.resumeFrame; ++i) e.step(c.frame);
        ASSERT_EQ(r.marks.size(), 1u) << c.frame << " s frames, " << c.wait << " s wait";
        EXPECT_EQ(r.marks[0].first, c.resumeFrame) << c.frame << " s frames, " << c.wait << " s wait";
    }
}

// Within a frame: every update, then the routines, then every late update.
TEST(Routines, ResumeAfterTheFramesUpdatesAndBeforeItsLateUpdates) {
    struct Hooks : engine::BehaviourOf<Hooks> {
        std::vector<std::string>* calls = nullptr;
        void update() override { calls->push_back("update"); }
        void lateUpdate() override { calls->push_back("lateUpdate"); }
    };
    engine::Engine e;
    std::vector<std::string> calls;
    {
        engine::Engine::BuildScope scope(e);
        e.createObject("hooks").addComponent<Hooks>().calls = &calls;
    }
    addRunner(e, [&calls](Runner&) -> engine::Routine {
        for (;;) {
            co_await engine::nextFrame();
            calls.push_back("routine");
        }
    });
    e.step(kFrame);
    // Drops the first frame, in which the routine only ran from start up to its first wait.
    calls.clear();
    e.step(kFrame);
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "routine", "lateUpdate"}));
}

TEST(Routines, WaitForOperation) {
    engine::Engine e;
    Flag flag;
    auto& r = addRunner(e, [&flag](Runner& self) -> engine::Routine {
        co_await engine::waitFor(flag);
        self.mark(1);
        co_await engine::waitFor(flag);  // done already: no wait
        self.mark(2);
    });
    e.step(kFrame);
    e.step(kFrame);
    EXPECT_TRUE(r.marks.empty());
    // Setting the flag resumes nothing by itself; the engine finds it done during the next step,
    // in frame 3.
    flag.done = true;
    e.step(kFrame);
    EXPECT_EQ(r.marks, (std::vector<std::pair<int64_t, int>>{{3, 1}, {3, 2}}));
}

// Lives inside a coroutine, so its destructor tells that the coroutine's frame was really freed
// and not just left suspended.
struct Guard {
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};

TEST(Routines, StopWhenObjectSwitchedOffNotWhenBehaviourDisabled) {
    engine::Engine e;
    bool frameGone = false;
    auto& r = addRunner(e, [&frameGone](Runner& self) -> engine::Routine {
        Guard g{&frameGone};
        for (int i = 0;; ++i) {
            self.mark(i);
            co_await engine::nextFrame();
        }
    });
    e.step(kFrame);
    r.setEnabled(false);
    e.step(kFrame);
    EXPECT_EQ(r.marks.size(), 2u);  // disabling does not stop it
    r.gameObject().setActive(false);
    // Checked before the next step: switching the object off frees the routine during that very
    // call.
    EXPECT_TRUE(frameGone);
    e.step(kFrame);
    EXPECT_EQ(r.marks.size(), 2u);
    r.gameObject().setActive(true);
    r.setEnabled(true);
    e.step(kFrame);
    EXPECT_EQ(r.marks.size(), 2u);  // start does not run twice, so nothing restarts it
}

TEST(Routines, StopWhenOwnerDestroyed) {
    engine::Engine e;
    Flag flag;
    auto& r = addRunner(e, [&flag](Runner& self) -> engine::Routine {
        co_await engine::waitFor(flag);
        self.mark(1);
    });
    e.step(kFrame);
    e.destroy(r.gameObject());
    e.step(kFrame);
    // Completed only after the owner is gone. A routine still waiting would now resume and use the
    // destroyed runner.
    flag.done = true;
    e.step(kFrame);
    EXPECT_EQ(e.routineCount(), 0);
}

TEST(Routines, RoutineThatSwitchesOffItsOwnObjectEndsAtItsNextWait) {
    engine::Engine e;
    bool frameGone = false;
    auto& r = addRunner(e, [&frameGone](Runner& self) -> engine::Routine {
        Guard g{&frameGone};
        co_await engine::nextFrame();
        self.gameObject().setActive(false);
        // Still runs: a routine can't be freed while it is executing, so it carries on to its next
        // wait and ends there, without reaching mark(2).
        self.mark(1);
        co_await engine::nextFrame();
        self.mark(2);
    });
    e.step(kFrame);
    e.step(kFrame);
    EXPECT_TRUE(frameGone);
    EXPECT_EQ(r.marks, (std::vector<std::pair<int64_t, int>>{{2, 1}}));
}

TEST(Routines, ExceptionIsLoggedAndEndsTheRoutine) {
    engine::Engine e;
    std::vector<std::string> exceptions;
    auto sub = e.log().subscribe([&](const std::string& m, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Exception) exceptions.push_back(m);
    });
    addRunner(e, [](Runner&) -> engine::Routine {
        co_await engine::nextFrame();
        throw std::runtime_error("bad step");
    });
    e.step(kFrame);
    e.step(kFrame);
    // One frame more than needed, to show that the failed routine isn't resumed and its message
    // isn't logged again.
    e.step(kFrame);
    EXPECT_EQ(exceptions, std::vector<std::string>{"bad step"});
    EXPECT_EQ(e.routineCount(), 0);
}

TEST(Routines, StartRefusedOnInactiveObject) {
    engine::Engine e;
    auto& obj = e.createObject("off");
    obj.setActive(false);
    struct Idle : engine::BehaviourOf<Idle> {};
    auto& b = obj.addComponent<Idle>();
    bool ran = false;
    auto body = [&ran]() -> engine::Routine {
        ran = true;
        co_return;
    };
    // Calling body() only creates the coroutine; its code waits for the engine to run it. The
    // refusal therefore leaves `ran` false.
    e.startRoutine(b, body());
    EXPECT_FALSE(ran);
}

}  // namespace
