/*
 * Drives small engines through scripted scene changes and compares the hooks that ran, in exact
 * order, with a list written by hand. The table of scenarios shares one parameterised test: each
 * run gets a fresh engine and log, and recorders attached to objects append to that log as the
 * engine calls them. The later tests cover frame phases and time, exceptions out of hooks, scene
 * loads, object copies and lookups, and hooks that alter the scene while it is being walked.
 * Engine work that is deferred shows up only after a step, so where a step stands in a script is
 * part of what is tested.
 */
#include <gtest/gtest.h>

#include "engine/core/collider.hpp"
#include "fixed_frame.hpp"
#include "recorder.hpp"

using enginetest::addRecorder;
using enginetest::HookLog;
using Calls = std::vector<std::string>;

namespace {

using enginetest::kFrame;

// One scenario: `run` plays the script, and `expected` is the complete log it must leave. Scripts
// may push markers such as "--" into the same log, which pins hooks to before or after a given
// call.
struct LifecycleCase {
    const char* name;
    std::function<void(engine::Engine&, HookLog&)> run;
    Calls expected;
};

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

// The whole list is compared, so a hook that runs twice, too early or not at all fails the
// scenario just as a wrong order does.
TEST_P(Lifecycle, HooksRunInOrder) {
    engine::Engine e;
    HookLog log;
    GetParam().run(e, log);
    EXPECT_EQ(log.calls, GetParam().expected);
}

const LifecycleCase kCases[] = {
    {"ActiveEnabled",
     [](engine::Engine& e, HookLog& log) {
         addRecorder(e.createObject("a"), log, "a");
         e.step(kFrame);
         // The second step adds nothing to the expected list, which shows that start runs once and
         // not on each frame.
         e.step(kFrame);
     },
     {"a.awake", "a.onEnable", "a.start"}},
    {"StartsDisabledThenEnabled",
     [](engine::Engine& e, HookLog& log) {
         // Declared outside the block because the script enables the behaviour after the build
         // scope has closed.
         engine::Behaviour* r;
         {
             // Without the scope the recorder would awake and enable inside addRecorder, before
             // setEnabled(false) could take effect, and an extra onEnable and onDisable would be
             // logged.
             engine::Engine::BuildScope scope(e);
             r = &addRecorder(e.createObject("a"), log, "a");
             r->setEnabled(false);
         }
         // Awake has run by now, but a disabled behaviour gets neither onEnable nor start; both
         // wait for the setEnabled(true) below.
         e.step(kFrame);
         log.calls.push_back("--");
         r->setEnabled(true);
         e.step(kFrame);
     },
     {"a.awake", "--", "a.onEnable", "a.start"}},
    {"InactiveObjectActivatedLater",
     [](engine::Engine& e, HookLog& log) {
         auto& obj = e.createObject("a");
         // Switched off before the recorder is added, so even awake is held back until the object
         // first becomes active.
         obj.setActive(false);
         addRecorder(obj, log, "a");
         e.step(kFrame);
         log.calls.push_back("--");
         obj.setActive(true);
         e.step(kFrame);
     },
     {"--", "a.awake", "a.onEnable", "a.start"}},
    {"ChildOfInactiveParent",
     [](engine::Engine& e, HookLog& log) {
         auto& parent = e.createObject("p");
         parent.setActive(false);
         auto& child = e.createObject("c", &parent);
         addRecorder(child, log, "c");
         e.step(kFrame);
         log.calls.push_back("--");
         // The child's own switch is never touched: its hooks follow the parent's state. Both
         // calls act at once, and as no step comes between them, start is missing from the
         // expected list.
         parent.setActive(true);
         parent.setActive(false);
     },
     {"--", "c.awake", "c.onEnable", "c.onDisable"}},
    {"DisabledBehaviourOnObjectSwitchedOnAwakesOnly",
     [](engine::Engine& e, HookLog& log) {
         auto& obj = e.createObject("a");
         obj.setActive(false);
         {
             engine::Engine::BuildScope scope(e);
             // The object is inactive here, so nothing has run yet. Switching it on later gives
             // the behaviour its awake, but its own disabled state still holds back onEnable and
             // start.
             addRecorder(obj, log, "a").setEnabled(false);
         }
         obj.setActive(true);
         e.step(kFrame);
     },
     {"a.awake"}},
    {"SwitchOffAndOnAgainKeepsAwakeAndStartOnce",
     [](engine::Engine& e, HookLog& log) {
         auto& obj = e.createObject("a");
         addRecorder(obj, log, "a");
         e.step(kFrame);
         // onEnable and onDisable pair up on each switch, while awake and start belong to the
         // first activation only; the step after this adds no second start.
         obj.setActive(false);
         obj.setActive(true);
         e.step(kFrame);
     },
     {"a.awake", "a.onEnable", "a.start", "a.onDisable", "a.onEnable"}},
    {"DestroyIsDeferredToFrameEnd",
     [](engine::Engine& e, HookLog& log) {
         auto& obj = e.createObject("a");
         addRecorder(obj, log, "a");
         e.step(kFrame);
         // Only marks the object. Its onDisable and onDestroy come after the "--" marker, during
         // the next step, and from then on a lookup by name finds nothing.
         e.destroy(obj);
         log.calls.push_back("--");
         e.step(kFrame);
         EXPECT_EQ(e.find("a"), nullptr);
     },
     {"a.awake", "a.onEnable", "a.start", "--", "a.onDisable", "a.onDestroy"}},
    {"DestroyTakesChildren",
     [](engine::Engine& e, HookLog& log) {
         auto& p = e.createObject("p");
         auto& c = e.createObject("c", &p);
         addRecorder(p, log, "p");
         addRecorder(c, log, "c");
         e.destroy(c);  // also destroyed with its parent: hooks must run once
         e.destroy(p);
         // Both objects still get their start in this step, since destruction waits for the end of
         // the frame. The child's onDisable and onDestroy then come before the parent's.
         e.step(kFrame);
     },
     {"p.awake", "p.onEnable", "c.awake", "c.onEnable", "p.start", "c.start", "c.onDisable", "c.onDestroy",
      "p.onDisable", "p.onDestroy"}},
    {"BuildScopeDefersAwakeUntilFieldsAreSet",
     [](engine::Engine& e, HookLog& log) {
         engine::Engine::BuildScope scope(e);
         addRecorder(e.createObject("a"), log, "a");
         addRecorder(e.createObject("b"), log, "b");
         // Logged while the scope is still open, so it must precede each awake. The scope closes
         // at the end of the script and then finishes one recorder before the next: a.awake and
         // a.onEnable, then b.awake and b.onEnable.
         log.calls.push_back("built");
     },
     {"built", "a.awake", "a.onEnable", "b.awake", "b.onEnable"}},
    {"DisabledBehaviourGetsTriggerContacts",
     [](engine::Engine& e, HookLog& log) {
         struct Box : engine::ComponentOf<Box, engine::Collider> {};
         auto& obj = e.createObject("a");
         auto& other = e.createObject("b");
         auto& box = other.addComponent<Box>();
         // No build scope is open, so awake and onEnable have already run inside addRecorder when
         // the behaviour is disabled; that gives the three entries before the contact.
         addRecorder(obj, log, "a").setEnabled(false);
         e.sendTriggerEnter(obj, box);
         obj.setActive(false);
         // The first contact reached a disabled behaviour on an active object. This one finds the
         // object itself inactive and is dropped, which is why onTriggerEnter is expected once.
         e.sendTriggerEnter(obj, box);
     },
     {"a.awake", "a.onEnable", "a.onDisable", "a.onTriggerEnter"}},
};

// The scenario name becomes part of the test name, so it has to be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, Lifecycle, ::testing::ValuesIn(kCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(Frame, PhaseOrderWithPhysicsSteps) {
    engine::Engine e;
    HookLog log;
    auto& r = addRecorder(e.createObject("a"), log, "a");
    // Set after addRecorder, which already logged awake and onEnable. The per-frame hooks come
    // only with a step, so none is missed.
    r.recordFrames = true;
    e.step(0.02f);  // one step due, but start comes after the physics steps
    e.step(0.04f);  // two steps
    EXPECT_EQ(log.calls, (Calls{"a.awake", "a.onEnable", "a.start", "a.update", "a.lateUpdate", "a.fixedUpdate",
                                "a.fixedUpdate", "a.update", "a.lateUpdate"}));
}

TEST(Frame, TimeScaleZeroStopsPhysicsStepsAndScaledTime) {
    engine::Engine e;
    HookLog log;
    auto& r = addRecorder(e.createObject("a"), log, "a");
    e.step(kFrame);
    // Turned on after the first frame, so the counts below cover just the ten paused frames.
    r.recordFrames = true;
    e.setTimeScale(0);
    double before = e.time().time;
    // At normal scale each 0.05 s frame would hold physics steps of 0.02 s, so a count of zero
    // fixedUpdate calls is down to the time scale. Update still runs once per frame.
    for (int i = 0; i < 10; ++i) e.step(0.05f);
    EXPECT_EQ(e.time().time, before);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "a.fixedUpdate"), 0);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "a.update"), 10);
}

TEST(Frame, NegativeTimeScaleHoldsAtZero) {
    engine::Engine e;
    e.step(kFrame);
    // A negative scale is stored as 0, so game time can't run backwards; the frames below leave it
    // exactly where it was.
    e.setTimeScale(-2);
    EXPECT_EQ(e.time().timeScale, 0);
    const double before = e.time().time;
    for (int i = 0; i < 10; ++i) e.step(0.05f);
    EXPECT_EQ(e.time().time, before);
    EXPECT_EQ(e.time().deltaTime, 0);
}

TEST(Frame, FixedUpdateSeesStepLengthAsDeltaTime) {
    struct Probe : engine::BehaviourOf<Probe> {
        // The value -1 can't come from a frame, so a hook that never ran fails the comparison
        // instead of passing by luck.
        float inFixed = -1, inUpdate = -1;
        // The same deltaTime field is read in both hooks: during a physics step it holds the fixed
        // step length, and during update the frame's own length.
        void fixedUpdate() override { inFixed = engine().time().deltaTime; }
        void update() override { inUpdate = engine().time().deltaTime; }
    };
    engine::Engine e;
    auto& p = e.createObject("a").addComponent<Probe>();
    e.step(0.05f);
    // The second frame is needed because physics steps come before start: in the first frame the
    // behaviour has not started yet, so fixedUpdate would leave inFixed at -1.
    e.step(0.05f);
    EXPECT_FLOAT_EQ(p.inFixed, 0.02f);
    EXPECT_FLOAT_EQ(p.inUpdate, 0.05f);
}

TEST(Frame, LongFrameIsClampedToMaximumDeltaTime) {
    engine::Engine e;
    // Five seconds exceed the maximum, so the scaled delta is cut to it while the unscaled delta
    // keeps the real length.
    e.step(5.0f);
    EXPECT_FLOAT_EQ(e.time().deltaTime, e.time().maximumDeltaTime);
    EXPECT_FLOAT_EQ(e.time().unscaledDeltaTime, 5.0f);
}

TEST(Exceptions, EscapingHookIsLoggedAndFrameGoesOn) {
    struct Thrower : engine::BehaviourOf<Thrower> {
        int updates = 0;
        void update() override {
            // Counted before the throw, so the total shows that the engine calls the behaviour
            // again in the next frame despite the exception.
            ++updates;
            throw std::runtime_error("boom");
        }
    };
    engine::Engine e;
    std::vector<std::pair<std::string, engine::LogType>> seen;
    std::string trace;
    auto sub = e.log().subscribe([&](const std::string& m, const std::string& st, engine::LogType t) {
        seen.emplace_back(m, t);
        trace = st;
    });
    auto& t = e.createObject("bad").addComponent<Thrower>();
    HookLog log;
    // Added after the throwing behaviour, so its two updates show that one failing hook does not
    // cut the frame short for the others.
    auto& after = enginetest::addRecorder(e.createObject("good"), log, "good");
    after.recordFrames = true;
    e.step(kFrame);
    e.step(kFrame);
    EXPECT_EQ(t.updates, 2);
    // Stops the test here if nothing was logged, because the next lines index into `seen`.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "boom");
    EXPECT_EQ(seen[0].second, engine::LogType::Exception);
    EXPECT_NE(trace.find("Thrower.update"), std::string::npos);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "good.update"), 2);
}

TEST(SceneLoad, ReplacesObjectsButKeepsSurvivors) {
    engine::Engine e;
    HookLog log;
    // Scenes are builders that run on each load. Their order of adding gives the index: "first" is
    // 0 and "second" is 1.
    e.scenes().add("first", [&](engine::Engine& en) {
        addRecorder(en.createObject("stay"), log, "stay").gameObject().dontDestroyOnLoad();
        addRecorder(en.createObject("gone"), log, "gone");
    });
    e.scenes().add("second", [&](engine::Engine& en) { addRecorder(en.createObject("new"), log, "new"); });
    e.loadSceneNow("first");
    e.step(kFrame);
    // Drops the hooks of the first load, so the final comparison holds only what the change of
    // scene caused. "stay" must not appear in it at all: a survivor is neither disabled nor
    // awakened again.
    log.calls.clear();
    e.loadScene("second");
    EXPECT_EQ(e.activeSceneName(), "first");  // deferred
    log.calls.push_back("asked");
    // The pending load happens within this step. The outgoing object is disabled and destroyed
    // before the new scene's objects awake.
    e.step(kFrame);
    EXPECT_EQ(e.activeSceneName(), "second");
    EXPECT_EQ(e.activeSceneIndex(), 1);
    EXPECT_NE(e.find("stay"), nullptr);
    EXPECT_EQ(e.find("gone"), nullptr);
    e.step(kFrame);
    EXPECT_EQ(log.calls,
              (Calls{"asked", "gone.onDisable", "gone.onDestroy", "new.awake", "new.onEnable", "new.start"}));
    e.loadScene(0);
    e.step(kFrame);
    EXPECT_EQ(e.activeSceneName(), "first");
}

TEST(SceneLoad, UnknownSceneIsLoggedAndIgnored) {
    engine::Engine e;
    e.scenes().add("only", [](engine::Engine& en) { en.createObject("x"); });
    e.loadSceneNow("only");
    std::vector<std::string> errors;
    auto sub =
        e.log().subscribe([&](const std::string& m, const std::string&, engine::LogType) { errors.push_back(m); });
    // An unknown name and an index past the end each log one message and leave the current scene
    // in place.
    e.loadScene("missing");
    e.loadScene(7);
    e.step(kFrame);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(e.activeSceneName(), "only");
}

TEST(Objects, InstantiateCopiesFieldsAndHierarchy) {
    struct Value : engine::BehaviourOf<Value> {
        int number = 0;
        int numberAtAwake = -1;
        // The original awakes inside addComponent, before 7 is assigned, so it notes 0. A copy
        // that notes 7 must have run its own awake after its fields were filled in.
        void awake() override { numberAtAwake = number; }
    };
    engine::Engine e;
    auto& original = e.createObject("car");
    original.setTag("playerCar");
    original.addComponent<Value>().number = 7;
    auto& wheel = e.createObject("wheel", &original);
    wheel.transform().setLocalPosition({1, 0, 2});
    auto& copy = e.instantiate(original);
    EXPECT_EQ(copy.tag(), "playerCar");
    auto* v = copy.getComponent<Value>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->number, 7);
    EXPECT_EQ(v->numberAtAwake, 7);
    ASSERT_EQ(copy.transform().childCount(), 1);
    EXPECT_EQ(copy.transform().child(0).localPosition(), (engine::Vector3{1, 0, 2}));
}

TEST(Objects, FindByPathAndFindObjectOfType) {
    struct Marker : engine::BehaviourOf<Marker> {};
    engine::Engine e;
    auto& canvas = e.createObject("Canvas");
    auto& panel = e.createObject("Panel", &canvas);
    auto& hidden = e.createObject("Hidden", &canvas);
    hidden.addComponent<Marker>();
    // A path lookup still finds an inactive object, while the lookup by type below skips it.
    hidden.setActive(false);
    EXPECT_EQ(e.find("Canvas/Panel"), &panel);
    EXPECT_EQ(e.find("Canvas/Hidden"), &hidden);
    EXPECT_EQ(e.find("Canvas/Nope"), nullptr);
    EXPECT_EQ(e.findObjectOfType<Marker>(), nullptr);  // only active objects count
    auto& shown = panel.addComponent<Marker>();
    EXPECT_EQ(e.findObjectOfType<Marker>(), &shown);
    EXPECT_EQ(panel.path(), "Canvas/Panel");
}

TEST(Objects, ReparentingUnderInactiveParentDeactivates) {
    engine::Engine e;
    HookLog log;
    auto& off = e.createObject("off");
    off.setActive(false);
    auto& obj = e.createObject("obj");
    addRecorder(obj, log, "obj");
    // Moving under an inactive parent acts like switching off: onDisable runs during this call,
    // without a step. Only "off" is then left as a root.
    obj.transform().setParent(&off.transform());
    EXPECT_FALSE(obj.activeInHierarchy());
    EXPECT_EQ(log.calls, (Calls{"obj.awake", "obj.onEnable", "obj.onDisable"}));
    EXPECT_EQ(e.roots().size(), 1u);
}

}  // namespace

namespace {

// Hooks that change the scene while the engine walks it.
struct Adder : engine::BehaviourOf<Adder> {
    // Makes the object's component list grow during the walk that is switching those components
    // off.
    void onDisable() override { gameObject().addComponent<Adder>(); }
};
struct Spawner : engine::BehaviourOf<Spawner> {
    // Creates an object while others are being destroyed, so a removal pass has to notice objects
    // that were not there when it began.
    void onDestroy() override { engine().createObject("spawned in onDestroy"); }
};

// The first block has no expectation and passes by finishing; the other two check which objects
// are left and how many children they have.
TEST(Robustness, HooksThatChangeTheSceneDuringWalks) {
    engine::Engine e;
    {
        // A component added from onDisable while its object switches off and is destroyed.
        auto& obj = e.createObject("adder");
        obj.addComponent<Adder>();
        obj.setActive(false);
        obj.setActive(true);
        e.destroy(obj);
        e.step(1.0f / 60);
    }
    {
        // A child taken out from under a destroyed parent stays.
        auto& parent = e.createObject("parent");
        auto& child = e.createObject("child", &parent);
        e.destroy(parent);
        // The destroy call is still pending, and what goes with the parent follows the hierarchy
        // at the end of the frame. By then the child is a root, so it stays.
        child.transform().setParent(nullptr);
        e.step(1.0f / 60);
        EXPECT_EQ(e.find("parent"), nullptr);
        ASSERT_EQ(e.find("child"), &child);
        // A further frame shows that no mark from the parent's destruction clings to the child.
        // The explicit destroy after it must still work.
        e.step(1.0f / 60);
        e.destroy(child);
        e.step(1.0f / 60);
        EXPECT_EQ(e.find("child"), nullptr);
    }
    {
        // A copy made under its own original.
        auto& original = e.createObject("original");
        e.createObject("part", &original);
        // The copy becomes a child of the object being copied. It must take only "part" and not
        // itself: one child under the copy, and two under the original, namely "part" and the
        // copy.
        auto& copy = e.instantiate(original, &original);
        EXPECT_EQ(copy.transform().childCount(), 1);
        EXPECT_EQ(original.transform().childCount(), 2);
    }
}

TEST(Robustness, SceneLoadAlsoRemovesObjectsMadeByOutgoingHooks) {
    engine::Engine e;
    e.scenes().add("a", [](engine::Engine& en) { en.createObject("spawner").addComponent<Spawner>(); });
    e.scenes().add("b", [](engine::Engine& en) { en.createObject("b"); });
    e.loadSceneNow("a");
    // Destroying the spawner creates a new object in the middle of the load. That object has to go
    // as well, leaving the root made by scene "b" as the only one.
    e.loadSceneNow("b");
    std::vector<std::string> names;
    for (engine::Transform* r : e.roots()) names.push_back(r->gameObject().name());
    EXPECT_EQ(names, std::vector<std::string>{"b"});
}

// Notes the engine that runs its routine, before and after a wait.
class EngineNoter : public engine::BehaviourOf<EngineNoter> {
public:
    std::vector<engine::Engine*> seen;
    engine::Routine note() {
        // Awaiting runningEngine() yields a reference to the engine, whose address is kept. Asking
        // again after the wait checks the resumed half too.
        seen.push_back(&co_await engine::runningEngine());
        co_await engine::nextFrame();
        seen.push_back(&co_await engine::runningEngine());
    }
};

TEST(Robustness, ARoutineSeesTheEngineThatRunsIt) {
    auto first = std::make_unique<engine::Engine>();
    auto second = std::make_unique<engine::Engine>();
    auto& a = first->createObject("a").addComponent<EngineNoter>();
    auto& b = second->createObject("b").addComponent<EngineNoter>();
    first->startRoutine(a, a.note());
    // Both routines are started before either engine steps. If the engine were simply the last one
    // to start a routine, the second entry in a.seen would point to `second`.
    second->startRoutine(b, b.note());
    first->step(0.02f);
    second->step(0.02f);
    EXPECT_EQ(a.seen, (std::vector<engine::Engine*>{first.get(), first.get()}));
    EXPECT_EQ(b.seen, (std::vector<engine::Engine*>{second.get(), second.get()}));
}

}  // namespace
