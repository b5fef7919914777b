#pragma once
// The keyboard focus: the one object of an engine's user interface that takes typed text. Pointer
// presses move it (engine/ui/pointer_events.hpp); an input field may also take it itself.

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace engine::ui {

class KeyboardFocus {
public:
    explicit KeyboardFocus(Engine&) {}

    // The object last given the focus, or nullptr. It may have gone since: callers that keep no
    // other hold on it check that it is alive before they use it.
    GameObject* target() const { return target_; }
    bool has(const GameObject& object) const { return target_ == &object; }
    // nullptr clears the focus.
    void focus(GameObject* object) { target_ = object; }
    // Clears the focus when `object` has it (an object that goes calls this).
    void release(const GameObject& object) {
        if (target_ == &object) target_ = nullptr;
    }

private:
    GameObject* target_ = nullptr;
};

}  // namespace engine::ui
