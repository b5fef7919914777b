#pragma once
// Sends pointer and text events to the user interface: the topmost raycast target (image or
// label) under the pointer takes the event, handled by the nearest PointerHandler behaviour on
// its object or up its parents. A click is a press and a release over the same object. Pressing
// an object with a TextInputHandler gives it the keyboard focus for typed text. While a
// modal dialog is open (engine/ui/modal.hpp), nothing beneath it takes pointer events.
//
// Screen positions are in pixels from the screen's bottom-left corner. (Scripted clicks and
// typing go to the named object directly: engine/core/input_script.hpp.)

#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/ui_tree.hpp"

namespace engine::ui {

class PointerEvents {
public:
    explicit PointerEvents(Engine& engine) : engine_(engine) {}

    // The object that would take an event at `screen`, or nullptr.
    GameObject* raycast(Vector2 screen);
    // Whether the interface lies under `screen`, so that a pointer there is not the 3D world's:
    // a raycast target (a panel, a button, a label that takes pointers) is there, or a modal
    // dialog is open.
    bool covers(Vector2 screen);
    // `pointer` tells fingers apart, so several controls can be held at once.
    void pointerDown(int pointer, Vector2 screen);
    void pointerUp(int pointer, Vector2 screen);
    // Scrolls the innermost scroll view under the pointer; positive steps scroll up.
    void wheel(Vector2 screen, float steps);
    void textInput(std::string_view text);
    void backspace();
    // The object with the keyboard focus (engine/ui/focus.hpp) while it is alive and active.
    GameObject* focused() const;

private:
    struct Under {
        GameObject* hit = nullptr;          // the topmost raycast target
        const GameObject* modal = nullptr;  // the topmost open dialog
    };
    Under under(Vector2 screen);
    bool alive(const GameObject* object) const;
    Engine& engine_;
    UiTree tree_;
    struct Press {
        int pointer;
        GameObject* target;
    };
    std::vector<Press> presses_;
};

// Tells the engine's input which taps the user interface takes (PointerEvents::covers), judged
// by the interface under each tap as it comes, a script's and a window's alike. A canvas makes
// its engine's one when it wakes: `engine.extension<InterfaceTaps>()`.
class InterfaceTaps {
public:
    explicit InterfaceTaps(Engine& engine);

private:
    PointerEvents pointers_;
    Input::TapTaker taker_;
};

}  // namespace engine::ui
