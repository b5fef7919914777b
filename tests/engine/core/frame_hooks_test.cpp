// The engine calls each frame hook only on behaviours whose type overrides it; the bits must name
// every override, inherited ones included, or a hook would go uncalled.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "fixed_frame.hpp"

namespace {

using enginetest::kFrame;

std::vector<std::string>* hookCalls = nullptr;

struct Plain : engine::BehaviourOf<Plain> {};
struct Updating : engine::BehaviourOf<Updating> {
    void update() override { hookCalls->push_back("Updating.update"); }
};
struct AllHooks : engine::BehaviourOf<AllHooks> {
    void fixedUpdate() override { hookCalls->push_back("AllHooks.fixedUpdate"); }
    void update() override { hookCalls->push_back("AllHooks.update"); }
    void lateUpdate() override { hookCalls->push_back("AllHooks.lateUpdate"); }
    void onGUI() override {}
};
// A shared base that overrides lateUpdate, and a type made on it that adds fixedUpdate.
class LateBase : public engine::Behaviour {
public:
    void lateUpdate() override { hookCalls->push_back(std::string(typeName()) + ".lateUpdate"); }
};
struct OnLateBase : engine::ComponentOf<OnLateBase, LateBase> {
    void fixedUpdate() override { hookCalls->push_back("OnLateBase.fixedUpdate"); }
};
// Made without ComponentOf: every hook is called.
class ByHand : public engine::Behaviour {
public:
    std::unique_ptr<engine::Component> cloneComponent() const override { return std::make_unique<ByHand>(*this); }
    const char* typeName() const override { return "ByHand"; }
    void update() override { hookCalls->push_back("ByHand.update"); }
};
struct Shape : engine::ComponentOf<Shape, engine::Component> {};

TEST(FrameHooks, TheBitsNameEachOverriddenHook) {
    EXPECT_EQ(Plain().frameHooks(), 0u);
    EXPECT_EQ(Updating().frameHooks(), unsigned{engine::kUpdateHook});
    EXPECT_EQ(AllHooks().frameHooks(), unsigned{engine::kAllFrameHooks});
    EXPECT_EQ(OnLateBase().frameHooks(), unsigned{engine::kLateUpdateHook | engine::kFixedUpdateHook});
    EXPECT_EQ(ByHand().frameHooks(), unsigned{engine::kAllFrameHooks});
    EXPECT_EQ(Shape().frameHooks(), 0u);
}

TEST(FrameHooks, EachHookReachesItsBehavioursInCreationOrder) {
    std::vector<std::string> log;
    hookCalls = &log;
    {
        engine::Engine e;
        e.time().fixedDeltaTime = kFrame;
        auto& o = e.createObject("o");
        o.addComponent<OnLateBase>();
        o.addComponent<Plain>();
        e.createObject("p").addComponent<Updating>();
        o.addComponent<ByHand>();
        o.addComponent<AllHooks>();
        e.step(kFrame);  // starts
        log.clear();
        e.step(kFrame);
        const std::vector<std::string> expected{
            "OnLateBase.fixedUpdate", "AllHooks.fixedUpdate",  "Updating.update",    "ByHand.update",
            "AllHooks.update",        "OnLateBase.lateUpdate", "AllHooks.lateUpdate"};
        EXPECT_EQ(log, expected);
        // A destroyed one leaves every list.
        e.destroy(o);
        e.step(kFrame);
        log.clear();
        e.step(kFrame);
        EXPECT_EQ(log, std::vector<std::string>{"Updating.update"});
    }
    hookCalls = nullptr;
}

}  // namespace
