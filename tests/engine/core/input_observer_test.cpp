/*
 * Drives the engine's input in every way the observer can hear of and compares the reports, as
 * lines of text, with one expected list, so a missing, extra or misplaced report fails. Keys,
 * axes, taps, clicks and typing come from outside a frame; one axis change comes from a
 * component's update during a step, and its line carries the in-frame mark.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/input_script.hpp"

namespace {

// Every change it is told of, as text, with whether a frame was running.
class Changes : public engine::InputObserver {
public:
    explicit Changes(engine::Engine& e) : e_(e) {}
    std::vector<std::string> seen;
    void onInput(const engine::InputChange& c) override {
        // Kind and source are written as their enum numbers, so reordering either enum changes the
        // expected lines. An empty name leaves two spaces, as in the tap's "2 3  0.000000".
        seen.push_back(std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(static_cast<int>(c.source)) +
                       " " + std::string(c.name) + " " + std::to_string(c.value) + " '" + std::string(c.text) + "' " +
                       std::to_string(c.point.x) + "," + std::to_string(c.point.y) + (e_.inFrame() ? " in frame" : ""));
    }

private:
    engine::Engine& e_;
};

// Has both handler interfaces, so it can be clicked and typed into; the text itself is ignored.
class Field : public engine::BehaviourOf<Field>, public engine::PointerHandler, public engine::TextInputHandler {
public:
    void onTextInput(std::string_view) override {}
};

// Sets the throttle from its update.
class Pedal : public engine::BehaviourOf<Pedal> {
public:
    void update() override { engine().input().setAxis(engine::InputSource::Touch, "Vertical", 1); }
};

TEST(InputObserverTest, EveryKindOfChangeReachesTheObserverAsItComes) {
    engine::Engine e;
    Changes changes(e);
    e.input().setObserver(&changes);
    auto& field = e.createObject("Menu").addComponent<Field>();
    engine::Input& input = e.input();
    input.setAxis(engine::InputSource::Keyboard, "Horizontal", 2);  // held at 1
    input.setKey("escape", true);
    input.setKey("escape", false);
    input.tap({12.5f, 40});
    engine::clickObject(e, field.gameObject());
    engine::typeIntoObject(e, field.gameObject(), "Ada");
    auto& pedal = e.createObject("Pedal").addComponent<Pedal>();
    e.step(0.02f);
    pedal.setEnabled(false);
    // Taken off before the key press below, which must add no line.
    input.setObserver(nullptr);
    input.setKey("space", true);  // no observer: nobody told
    const std::vector<std::string> expected = {
        "0 0 Horizontal 1.000000 '' 0.000000,0.000000",
        "1 3 escape 1.000000 '' 0.000000,0.000000",
        "1 3 escape 0.000000 '' 0.000000,0.000000",
        "2 3  0.000000 '' 12.500000,40.000000",
        "3 3 Menu 0.000000 '' 0.000000,0.000000",
        "4 3 Menu 0.000000 'Ada' 0.000000,0.000000",
        "0 2 Vertical 1.000000 '' 0.000000,0.000000 in frame",
    };
    EXPECT_EQ(changes.seen, expected);
    EXPECT_FALSE(e.inFrame());
}

}  // namespace
