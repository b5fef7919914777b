#pragma once
// Sends pointer and text events to the user interface: the topmost raycast target (image or
// label) under the pointer takes the event, handled by the nearest PointerHandler behaviour on
// its object or up its parents. A click is a press and a release over the same object. Pressing
// an object with a TextInputHandler gives it the keyboard focus for typed text. While a
// modal dialog is open (engine/ui/modal.hpp), nothing beneath it takes pointer events.
//
// Screen positions are in pixels from the screen's bottom-left corner. (Scripted clicks and
// typing go to the named object directly: engine/input_script.hpp.)

#include <string_view>
#include <vector>

#include "engine/engine.hpp"
#include "engine/ui/ui_tree.hpp"

namespace engine::ui {

class PointerEvents {
public:
    explicit PointerEvents(Engine& engine) : engine_(engine) {}

    // The object that would take an event at `screen`, or nullptr.
    GameObject* raycast(Vector2 screen);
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
    bool alive(const GameObject* object) const;
    Engine& engine_;
    UiTree tree_;
    struct Press {
        int pointer;
        GameObject* target;
    };
    std::vector<Press> presses_;
};

}  // namespace engine::ui
