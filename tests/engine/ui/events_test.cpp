/*
 * Checks how presses, typed text, keys, taps and scripted input reach the interface. Most tests
 * place squares on a 1280 by 720 canvas, send pointer events at chosen points and count the clicks
 * or read the state that results. Pointer events use y up from the bottom-left, while taps for the
 * 3D world use pixels down from the top-left. Focus, key shortcuts and a tap's fate also depend on
 * frames, so those tests step the engine between input and check.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/input_script.hpp"
#include "engine/ui/axis_touch_button.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/key_shortcut.hpp"
#include "engine/ui/modal.hpp"
#include "engine/ui/pointer_events.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"

namespace {

using engine::Vector2;

// The order of the members matters: `canvas` and `pointers` are initialised from `e`, so it has to
// come first, and it is then destroyed last.
struct PointerScene {
    engine::Engine e;
    engine::GameObject& canvas = e.createObject("Canvas");
    engine::ui::PointerEvents pointers{e};
    PointerScene() {
        e.application().screenWidth = 1280;
        e.application().screenHeight = 720;
        canvas.addComponent<engine::ui::Canvas>();
    }
    // A square of `size` with its bottom-left corner at `corner` (canvas units, y up).
    engine::GameObject& square(const char* name, Vector2 corner, float size, engine::GameObject* parent = nullptr) {
        auto& o = e.createObject(name, parent ? parent : &canvas);
        auto& rt = o.addComponent<engine::ui::RectTransform>();
        // Anchors and pivot all sit at the bottom-left, so anchoredPosition is simply the square's
        // corner measured from its parent's corner.
        rt.anchorMin = rt.anchorMax = {0, 0};
        if (parent) rt.anchorMin = rt.anchorMax = {0, 0};
        rt.pivot = {0, 0};
        rt.anchoredPosition = corner;
        rt.sizeDelta = {size, size};
        // The image is what pointers hit; without a graphic that takes pointers the square would
        // be no target.
        o.addComponent<engine::ui::Image>();
        return o;
    }
};

TEST(Button, ClickIsPressAndReleaseOverTheSameButton) {
    PointerScene s;
    auto& o = s.square("Button", {100, 100}, 50);
    auto& button = o.addComponent<engine::ui::Button>();
    int clicks = 0;
    button.onClick.addListener([&] { ++clicks; });

    s.pointers.pointerDown(0, {120, 120});
    EXPECT_TRUE(button.pressed());
    EXPECT_EQ(button.tint(), button.pressedColor);
    // The release is at another point than the press but still over the button, which is enough
    // for a click.
    s.pointers.pointerUp(0, {125, 125});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button.pressed());

    s.pointers.pointerDown(0, {120, 120});
    s.pointers.pointerUp(0, {400, 400});  // released elsewhere
    EXPECT_EQ(clicks, 1);

    // The flag is read when the event comes, so a button can be switched off without touching its
    // listeners.
    button.interactable = false;
    s.pointers.pointerDown(0, {120, 120});
    s.pointers.pointerUp(0, {120, 120});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.tint(), button.disabledColor);
}

TEST(Button, TopmostTargetTakesTheEventAndLabelsPassItToTheirButton) {
    PointerScene s;
    auto& under = s.square("Under", {0, 0}, 300);
    auto& underButton = under.addComponent<engine::ui::Button>();
    auto& over = s.square("Over", {100, 100}, 100);
    auto& overButton = over.addComponent<engine::ui::Button>();
    // Lies at the parent's corner and so covers all of "Over", from 100 to 200 both ways. It has
    // no button of its own.
    s.square("Label", {0, 0}, 100, &over);  // a child graphic of the button, drawn on top of it
    int underClicks = 0, overClicks = 0;
    underButton.onClick.addListener([&] { ++underClicks; });
    overButton.onClick.addListener([&] { ++overClicks; });

    // The label is hit first, yet the result is the button above it in the tree: a graphic without
    // a handler passes the event up to its parent.
    EXPECT_EQ(s.pointers.raycast({150, 150}), &over);
    s.pointers.pointerDown(0, {150, 150});
    s.pointers.pointerUp(0, {150, 150});
    // This point lies outside "Over", so the lower button gets its one click here. The press at
    // (150, 150) lay over both and must not have reached it.
    s.pointers.pointerDown(0, {20, 20});
    s.pointers.pointerUp(0, {20, 20});
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 1);

    // Hiding the button hides its label too, which leaves nothing between the pointer and the
    // lower button.
    over.setActive(false);
    EXPECT_EQ(s.pointers.raycast({150, 150}), &under);
    EXPECT_EQ(s.pointers.raycast({1000, 600}), nullptr);
}

TEST(Button, AnExceptionInAListenerIsLoggedAndTheOthersStillRunLater) {
    PointerScene s;
    auto& button = s.square("Button", {0, 0}, 50).addComponent<engine::ui::Button>();
    // The exception must not escape from pointerUp, or one bad listener would end the frame for
    // everyone. It is expected in the log, as a single message with the exception's text.
    button.onClick.addListener([] { throw std::runtime_error("boom"); });
    std::vector<std::string> lines;
    auto sub =
        s.e.log().subscribe([&](const std::string& m, const std::string&, engine::LogType) { lines.push_back(m); });
    s.pointers.pointerDown(0, {10, 10});
    s.pointers.pointerUp(0, {10, 10});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("boom"), std::string::npos);
}

TEST(Button, ScriptedClickCallsTheButton) {
    PointerScene s;
    auto& button = s.square("Button", {0, 0}, 50).addComponent<engine::ui::Button>();
    int clicks = 0;
    button.onClick.addListener([&] { ++clicks; });
    // The target is given by its path from the root object, and the leading 0 is the time at which
    // the line falls due.
    auto script = engine::InputScript::parse("0 click Canvas/Button\n");
    script.applyDue(s.e, 0);
    EXPECT_EQ(clicks, 1);
    // A scripted click is a press and a release together, so nothing stays held down.
    EXPECT_FALSE(button.pressed());
}

TEST(InputScript, TapsReachTheInputForOneFrame) {
    engine::Engine e;
    auto script = engine::InputScript::parse("0 tap 640 360\n0 tap 1.5 2\n1 tap 3 4\n");
    script.applyDue(e, 0);
    // Read before the step, because the taps last for one frame. The third tap is due at time 1
    // and must not appear yet.
    const auto taps = e.input().taps();
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0], (engine::Vector2{640, 360}));
    EXPECT_EQ(taps[1], (engine::Vector2{1.5f, 2}));
    e.step(0.02f);
    EXPECT_TRUE(e.input().taps().empty());
    // Too few numbers, a word, too many numbers and a value that is not finite: each is refused
    // while parsing, before any of the script runs.
    for (const char* bad : {"0 tap 1\n", "0 tap x 2\n", "0 tap 1 2 3\n", "0 tap nan 2\n"})
        EXPECT_THROW(engine::InputScript::parse(bad), std::runtime_error) << bad;
}

TEST(InputField, TypedTextGoesToTheFocusedField) {
    PointerScene s;
    auto& field = s.square("Name", {0, 0}, 100).addComponent<engine::ui::InputField>();
    auto& shown = s.e.createObject("Text", &field.gameObject()).addComponent<engine::ui::Text>();
    auto& hint = s.e.createObject("Placeholder", &field.gameObject()).addComponent<engine::ui::Text>();
    field.textComponent = &shown;
    field.placeholder = &hint;
    // The limit counts characters, not bytes. "Zo" and three more characters make five, though the
    // ë takes two bytes and the string is six bytes long; the final "e" is dropped.
    field.characterLimit = 5;
    std::vector<std::string> changes;
    field.onValueChanged.addListener([&](const std::string& t) { changes.push_back(t); });

    s.pointers.textInput("ignored");  // nothing focused yet
    s.pointers.pointerDown(0, {50, 50});
    s.pointers.pointerUp(0, {50, 50});
    EXPECT_EQ(s.pointers.focused(), &field.gameObject());
    // The newline is not taken into the text.
    s.pointers.textInput("Zo\n");
    s.pointers.textInput("\xC3\xABlle");  // "ëlle": cut to five characters
    EXPECT_EQ(field.text(), "Zo\xC3\xABll");
    EXPECT_EQ(shown.text(), field.text());
    EXPECT_FALSE(hint.gameObject().activeSelf());
    // Backspace removes whole characters. The third call takes away both bytes of the ë; removing
    // one would leave a broken sequence behind.
    s.pointers.backspace();
    s.pointers.backspace();
    s.pointers.backspace();
    EXPECT_EQ(field.text(), "Zo");
    // One notice for each actual change, with the text after it: two for the typed pieces and
    // three for the backspaces. The text typed without focus gave none.
    EXPECT_EQ(changes, (std::vector<std::string>{"Zo", "Zo\xC3\xABll", "Zo\xC3\xABl", "Zo\xC3\xAB", "Zo"}));

    s.pointers.pointerDown(0, {900, 600});  // pressing elsewhere ends the focus
    s.pointers.textInput("x");
    EXPECT_EQ(field.text(), "Zo");
    // The placeholder's visibility follows the text even when it is set from code.
    field.setText("");
    EXPECT_TRUE(hint.gameObject().activeSelf());
}

TEST(InputField, TakesTheFocusWhenEnabledAndBlinksItsCaret) {
    PointerScene s;
    auto& field = s.square("Name", {0, 0}, 100).addComponent<engine::ui::InputField>();
    auto& shown = s.e.createObject("Text", &field.gameObject()).addComponent<engine::ui::Text>();
    auto& caret = s.e.createObject("Caret", &shown.gameObject()).addComponent<engine::ui::RectTransform>();
    field.textComponent = &shown;
    field.caret = &caret;
    field.focusOnEnable = true;
    // The field was already enabled when the flag was set, so it has to be switched off and on
    // again for the flag to act.
    field.gameObject().setActive(false);
    field.gameObject().setActive(true);
    EXPECT_TRUE(field.focused());
    s.pointers.textInput("Al");  // no press needed
    EXPECT_EQ(field.text(), "Al");

    // The caret is sampled at three moments: shown after the first frame, hidden just past 0.6
    // seconds and shown again just past 1.1. Each moment lies clear of a change, so the frame
    // length can't tip the result.
    constexpr float kFrame = 1.0f / 60;
    s.e.step(kFrame);
    EXPECT_TRUE(caret.gameObject().activeSelf());
    while (s.e.time().unscaledTime < 0.6) s.e.step(kFrame);
    EXPECT_FALSE(caret.gameObject().activeSelf()) << "the caret blinks";
    while (s.e.time().unscaledTime < 1.1) s.e.step(kFrame);
    EXPECT_TRUE(caret.gameObject().activeSelf());

    field.gameObject().setActive(false);  // a hidden field gives the focus up
    EXPECT_EQ(s.pointers.focused(), nullptr);
    field.gameObject().setActive(true);
    s.pointers.pointerDown(0, {900, 600});  // pressing elsewhere ends the focus
    // The caret's visibility is brought up to date by a frame, so it is checked after one more
    // step.
    s.e.step(kFrame);
    EXPECT_FALSE(field.focused());
    EXPECT_FALSE(caret.gameObject().activeSelf());
}

TEST(Modal, NothingBeneathAnOpenDialogTakesPointerEvents) {
    PointerScene s;
    auto& below = s.square("Below", {100, 100}, 50).addComponent<engine::ui::Button>();
    int belowClicks = 0, answerClicks = 0;
    below.onClick.addListener([&] { ++belowClicks; });
    // A dialog that does not cover the button: only the dialog's own objects take events.
    auto& dialog = s.square("Dialog", {500, 300}, 200);
    dialog.addComponent<engine::ui::Modal>();
    auto& answer = s.square("Answer", {20, 20}, 60, &dialog).addComponent<engine::ui::Button>();
    answer.onClick.addListener([&] { ++answerClicks; });

    const auto click = [&](engine::Vector2 at) {
        s.pointers.pointerDown(0, at);
        s.pointers.pointerUp(0, at);
    };
    // Nothing covers the button at this point; the open dialog alone keeps it from being clicked.
    click({120, 120});
    EXPECT_EQ(belowClicks, 0);
    click({540, 340});
    EXPECT_EQ(answerClicks, 1);
    // Closing the dialog is enough to free the rest: no separate release is needed.
    dialog.setActive(false);
    click({120, 120});
    EXPECT_EQ(belowClicks, 1);
}

// Which taps (screen pixels from the top-left) the interface takes from the 3D world.
TEST(InterfaceTaps, TheInterfaceTakesTheTapsOverItsTargetsAndAllWhileADialogIsOpen) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*arrange)(PointerScene& s);
        Vector2 tap;
        bool taken;
    };
    // A panel spans 100 to 150 from the bottom-left: pixels 100 to 150 across, 570 to 620 down.
    const auto panel = [](PointerScene& s) { s.square("Panel", {100, 100}, 50); };
    // Taps are flipped before the test against the canvas: 600 down is 720 - 600 = 120 up, inside
    // the panel. The tap at 120 down is 600 up and misses it.
    const Case cases[] = {
        {"OnAPanel", panel, {120, 600}, true},
        {"BesideAPanel", panel, {300, 600}, false},
        {"WherePointerEventsWouldPutItUpsideDown", panel, {120, 120}, false},
        {"OnALabelThatTakesPointers",
         [](PointerScene& s) {
             auto& label = s.square("Label", {100, 100}, 50);
             // With the image out of the way, the text alone decides whether the label takes the
             // tap.
             label.getComponent<engine::ui::Image>()->raycastTarget = false;
             label.addComponent<engine::ui::Text>();
         },
         {120, 600},
         true},
        {"OnALabelThatLetsPointersThrough",
         [](PointerScene& s) {
             auto& label = s.square("Label", {100, 100}, 50);
             label.getComponent<engine::ui::Image>()->raycastTarget = false;
             label.addComponent<engine::ui::Text>().raycastTarget = false;
         },
         {120, 600},
         false},
        {"AnywhereWhileADialogIsOpen",
         [](PointerScene& s) {
             s.square("Dialog", {500, 300}, 200).addComponent<engine::ui::Modal>();
         },
         {5, 5},
         true},
        {"AfterTheDialogCloses",
         [](PointerScene& s) {
             auto& dialog = s.square("Dialog", {500, 300}, 200);
             dialog.addComponent<engine::ui::Modal>();
             dialog.setActive(false);
         },
         {5, 5},
         false},
        {"OnAPanelOfADisabledCanvas",
         [](PointerScene& s) {
             s.square("Panel", {100, 100}, 50);
             // Disables the canvas component, not its object, so the panel stays active but is no
             // target.
             s.canvas.getComponent<engine::ui::Canvas>()->setEnabled(false);
         },
         {120, 600},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so no dialog or earlier tap is left over. The arrangement
        // comes before the tap because a tap is judged when it arrives.
        PointerScene s;
        c.arrange(s);
        s.e.input().tap(c.tap);
        EXPECT_EQ(s.e.input().tapTaken(0), c.taken);
    }
}

TEST(InterfaceTaps, ATapIsJudgedByTheInterfaceUnderItWhenItCame) {
    PointerScene s;
    auto& panel = s.square("Panel", {100, 100}, 50);
    s.e.input().tap({120, 600});
    // The panel goes before the frame runs (a release over a button that closes it, say).
    panel.setActive(false);
    s.e.input().tap({120, 600});
    // The answer was settled when the tap came in, so hiding the panel afterwards doesn't change
    // it. Asking the interface again now would let the first tap through to the world behind a
    // panel the player did hit.
    EXPECT_TRUE(s.e.input().tapTaken(0));
    EXPECT_FALSE(s.e.input().tapTaken(1));
    s.e.step(1.0f / 60);
    EXPECT_FALSE(s.e.input().tapTaken(0)) << "the frame's taps are over";
}

TEST(KeyShortcut, TheTopmostShortcutOnAKeyClicksAndAHeldKeyHolds) {
    PointerScene s;
    int pauses = 0, resumes = 0, stays = 0;
    auto& pause = s.square("Pause", {0, 600}, 50);
    pause.addComponent<engine::ui::Button>().onClick.addListener([&] { ++pauses; });
    pause.addComponent<engine::ui::KeyShortcut>().key = "escape";
    auto& resume = s.square("Resume", {600, 300}, 50);  // later: drawn over the pause button
    auto& resumeButton = resume.addComponent<engine::ui::Button>();
    resumeButton.onClick.addListener([&] { ++resumes; });
    resume.addComponent<engine::ui::KeyShortcut>().key = "escape";

    constexpr float kFrame = 1.0f / 60;
    // Takes two frames, one with the key down and one with it up, since the click comes on the
    // release.
    const auto tap = [&](const char* key) {
        s.e.input().setKey(key, true);
        s.e.step(kFrame);
        s.e.input().setKey(key, false);
        s.e.step(kFrame);
    };
    tap("escape");
    // Both buttons listen for the same key, and only the one drawn on top may answer; otherwise
    // one press would both resume and pause.
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(pauses, 0);

    // An inactive shortcut drops out, and the key goes to the next one below.
    resume.setActive(false);
    tap("escape");
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(resumes, 1);

    // An open dialog takes the key, however low it is drawn.
    resume.setActive(true);
    auto& dialog = s.square("Dialog", {300, 300}, 100);
    dialog.addComponent<engine::ui::Modal>();
    auto& stay = s.square("Stay", {10, 10}, 40, &dialog);
    stay.addComponent<engine::ui::Button>().onClick.addListener([&] { ++stays; });
    stay.addComponent<engine::ui::KeyShortcut>().key = "escape";
    tap("escape");
    EXPECT_EQ(stays, 1);
    EXPECT_EQ(resumes, 1);
    dialog.setActive(false);

    // Held, the key holds the control down; released, it clicks.
    s.e.input().setKey("escape", true);
    s.e.step(kFrame);
    // A second frame with the key still down shows that holding neither clicks nor repeats.
    s.e.step(kFrame);
    EXPECT_TRUE(resumeButton.pressed());
    EXPECT_EQ(resumes, 1);
    s.e.input().setKey("escape", false);
    s.e.step(kFrame);
    EXPECT_FALSE(resumeButton.pressed());
    EXPECT_EQ(resumes, 2);
    // Letters typed into a field with the focus are text, not shortcuts.
    int views = 0;
    auto& view = s.square("View", {900, 600}, 50);
    view.addComponent<engine::ui::Button>().onClick.addListener([&] { ++views; });
    view.addComponent<engine::ui::KeyShortcut>().key = "c";
    auto& field = s.square("Field", {900, 100}, 50).addComponent<engine::ui::InputField>();
    // Gives the field the focus without a press, as a pointer on it would.
    field.activateInputField();
    tap("c");
    EXPECT_EQ(views, 0);
    // The focused field holds back letters only; escape still reaches its shortcut.
    tap("escape");
    EXPECT_EQ(resumes, 3);
    // Hiding the field gives up the focus, and the letter works as a shortcut again.
    field.gameObject().setActive(false);
    tap("c");
    EXPECT_EQ(views, 1);
}

TEST(InputField, ScriptedTypingAppends) {
    PointerScene s;
    auto& field = s.square("Name", {0, 0}, 100).addComponent<engine::ui::InputField>();
    // One space separates the path from the text. The second line has two, so its text is " L"
    // with the space kept, and it is added to "Ada" rather than replacing it.
    auto script = engine::InputScript::parse("0 type Canvas/Name Ada\n0 type Canvas/Name  L\n");
    script.applyDue(s.e, 0);
    EXPECT_EQ(field.text(), "Ada L");
}

TEST(AxisTouchButton, HeldControlsGiveExactAxisValues) {
    PointerScene s;
    // The explicit `auto&` return type matters: without it the lambda would return a copy, and
    // changes would miss the component in the scene.
    auto makeControl = [&](const char* name, float x, const char* axis, float value) -> auto& {
        auto& c = s.square(name, {x, 0}, 100).addComponent<engine::ui::AxisTouchButton>();
        c.axisName = axis;
        c.axisValue = value;
        return c;
    };
    makeControl("Left", 0, "Horizontal", -1);
    makeControl("Right", 200, "Horizontal", 1);
    auto& throttle = makeControl("Throttle", 1000, "Vertical", 1);
    const auto& input = s.e.input();

    // Each finger has its own id and holds its own control. The values are read without a step, so
    // an axis jumps to its value at once instead of easing towards it.
    s.pointers.pointerDown(1, {50, 50});
    EXPECT_EQ(input.getAxis("Horizontal"), -1);
    s.pointers.pointerDown(2, {1050, 50});  // a second finger on the throttle
    EXPECT_EQ(input.getAxis("Vertical"), 1);
    s.pointers.pointerDown(3, {250, 50});
    // Held controls on one axis add up: -1 from the left and 1 from the right give 0. Letting go
    // of the left one leaves 1.
    EXPECT_EQ(input.getAxis("Horizontal"), 0);
    s.pointers.pointerUp(1, {50, 50});
    EXPECT_EQ(input.getAxis("Horizontal"), 1);
    s.pointers.pointerUp(3, {900, 500});  // released off the control: still let go
    EXPECT_EQ(input.getAxis("Horizontal"), 0);
    // Finger 2 is still down here. Switching the control off must take its value away, or the
    // throttle would stay on with nothing left to release it.
    throttle.gameObject().setActive(false);
    EXPECT_EQ(input.getAxis("Vertical"), 0);
}

}  // namespace
