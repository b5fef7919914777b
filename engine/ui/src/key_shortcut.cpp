/*
 * Lets a key act as a pointer press on its object: key down sends onPointerDown, key up sends
 * onPointerUp and then onPointerClick. held_ ties the two halves together, so a release counts
 * only after a press that this shortcut took. When several objects share a key, the last match in
 * the walk of the interface tree takes it.
 */
#include "engine/ui/key_shortcut.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/focus.hpp"
#include "engine/ui/modal.hpp"
#include "engine/ui/ui_tree.hpp"

namespace engine::ui {

namespace {

template <class Call>
void forEachPointerHandler(GameObject& object, const char* hook, Call call) {
    for (size_t i = 0; i < object.components().size(); ++i) {
        auto* behaviour = dynamic_cast<Behaviour*>(object.components()[i].get());
        auto* handler = dynamic_cast<PointerHandler*>(behaviour);
        if (handler && behaviour->isActiveAndEnabled())
            object.engine().guarded(*behaviour, hook, [&] { call(*handler); });
    }
}

bool hasShortcut(const GameObject& object, const std::string& key) {
    for (const auto& c : object.components())
        if (auto* s = dynamic_cast<const KeyShortcut*>(c.get()); s && s->isActiveAndEnabled() && s->key == key)
            return true;
    return false;
}

// The object of the topmost active shortcut on `key`, inside the topmost modal when one is open.
// Walks the user interface: only when the key went down, never each frame.
const GameObject* topmostShortcut(Engine& engine, const std::string& key) {
    const Application& app = engine.application();
    UiTree tree;
    const GameObject* modal = nullptr;
    // This walk has to finish before the next one starts: a modal may come later in the tree than
    // a shortcut it blocks. Later modals replace earlier ones.
    tree.forEach(engine, app.screenWidth, app.screenHeight, [&](const UiNode& node) {
        if (auto* m = node.object.getComponent<Modal>(); m && m->isActiveAndEnabled()) modal = &node.object;
    });
    const GameObject* top = nullptr;
    tree.forEach(engine, app.screenWidth, app.screenHeight, [&](const UiNode& node) {
        if ((!modal || isInside(node.object, *modal)) && hasShortcut(node.object, key)) top = &node.object;
    });
    return top;
}

}  // namespace

void KeyShortcut::update() {
    const Input& input = engine().input();
    // While a field takes typed text, a letter or digit is typing, not a shortcut.
    const bool typing = key.size() == 1 && engine().extension<KeyboardFocus>().target();
    // Typing holds back only the press. A shortcut already held still gets its release below when
    // a text field takes the focus in the meantime.
    if (!held_ && !typing && input.getKeyDown(key) && topmostShortcut(engine(), key) == &gameObject()) {
        held_ = true;
        forEachPointerHandler(gameObject(), "onPointerDown", [](PointerHandler& h) { h.onPointerDown(); });
    } else if (held_ && !input.getKey(key)) {
        // Cleared before the handlers run: if one of them disables this shortcut, onDisable()
        // finds nothing held and doesn't send onPointerUp a second time.
        held_ = false;
        forEachPointerHandler(gameObject(), "onPointerUp", [](PointerHandler& h) { h.onPointerUp(); });
        forEachPointerHandler(gameObject(), "onPointerClick", [](PointerHandler& h) { h.onPointerClick(); });
    }
}

void KeyShortcut::onDisable() {
    if (!held_) return;
    held_ = false;
    forEachPointerHandler(gameObject(), "onPointerUp", [](PointerHandler& h) { h.onPointerUp(); });
}

}  // namespace engine::ui
