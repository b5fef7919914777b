#pragma once
// A key that works the object's pointer handlers: the key going down presses the object, going
// up releases and clicks it, so a held key is a held on-screen control and a tap of it a click.
// Of all active shortcuts on one key, only the topmost in drawing order takes it (inside the
// topmost modal dialog when one is open): the resume button over the pause button, a dialog's
// answer over both. While an object has the keyboard focus, single-character keys (letters,
// digits) are typing and work no shortcut.

#include <string>

#include "engine/core/component.hpp"

namespace engine::ui {

class KeyShortcut : public BehaviourOf<KeyShortcut> {
public:
    // A key or named button of engine::Input ("c", "escape", "Submit", "Cancel", ...).
    std::string key;

    // Every frame: a press when the key went down (and this shortcut is the topmost on it), a
    // release and click when the held key went up.
    void update() override;
    // A held press ends without a click.
    void onDisable() override;

    bool held() const { return held_; }

private:
    bool held_ = false;
};

}  // namespace engine::ui
