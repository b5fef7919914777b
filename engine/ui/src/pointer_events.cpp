/*
 * Routes presses, wheel steps and typed text to interface objects. Positions are resolved by
 * walking the interface tree, where the last matching node wins. A press is remembered per pointer
 * with its target, so the release goes to the object that was pressed, wherever the pointer is by
 * then. Handlers can destroy or hide objects, so remembered targets pass through alive() before
 * they are used.
 */
#include "engine/ui/pointer_events.hpp"

#include <algorithm>

#include "engine/ui/focus.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/modal.hpp"
#include "engine/ui/text.hpp"

namespace engine::ui {

namespace {

// Calls `call` on every live behaviour of `object` that implements Handler, guarded like a hook.
template <class Handler, class Call>
void forEachHandler(GameObject& object, const char* hook, Call call) {
    // Indexed, with the size read again on each turn, because a handler may add components, which
    // can invalidate iterators.
    for (size_t i = 0; i < object.components().size(); ++i) {
        auto* behaviour = dynamic_cast<Behaviour*>(object.components()[i].get());
        auto* handler = dynamic_cast<Handler*>(behaviour);
        if (handler && behaviour->isActiveAndEnabled())
            object.engine().guarded(*behaviour, hook, [&] { call(*handler); });
    }
}

template <class Handler>
bool hasHandler(const GameObject& object) {
    for (const auto& c : object.components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && dynamic_cast<Handler*>(b) && b->isActiveAndEnabled())
            return true;
    return false;
}

// A disabled Image, or one with raycastTarget off, doesn't settle the matter: a Text on the same
// object can still be hit.
bool isRaycastTarget(const GameObject& object) {
    if (auto* image = object.getComponent<Image>(); image && image->isActiveAndEnabled() && image->raycastTarget)
        return true;
    auto* text = object.getComponent<Text>();
    return text && text->isActiveAndEnabled() && text->raycastTarget;
}

// Compares addresses and reads `object` only once it is found in the tree, so the pointer may be
// one to an object that no longer exists.
bool containsObject(const Transform& t, const GameObject* object) {
    if (&t.gameObject() == object) return !object->destroyPending();
    for (const Transform* child : t.children())
        if (containsObject(*child, object)) return true;
    return false;
}

}  // namespace

// An object found in the tree still counts as gone when its destruction is pending or it is
// inactive in the hierarchy.
bool PointerEvents::alive(const GameObject* object) const {
    if (!object) return false;
    for (const Transform* root : engine_.roots())
        if (containsObject(*root, object)) return object->activeInHierarchy();
    return false;
}

GameObject* PointerEvents::focused() const {
    GameObject* target = engine_.extension<KeyboardFocus>().target();
    return alive(target) ? target : nullptr;
}

PointerEvents::Under PointerEvents::under(Vector2 screen) {
    const Application& app = engine_.application();
    Under found;
    tree_.forEach(engine_, app.screenWidth, app.screenHeight, [&](const UiNode& node) {
        // Node rectangles are in canvas units: at a scale of 1.5, pixel 300 is unit 200.
        const Vector2 p{screen.x / node.scale, screen.y / node.scale};
        if (isRaycastTarget(node.object) && node.rect.contains(p) && node.clip.contains(p)) found.hit = &node.object;
        // A modal counts wherever the point lies, so covers() is true over the whole screen while
        // one is open.
        if (auto* m = node.object.getComponent<Modal>(); m && m->isActiveAndEnabled()) found.modal = &node.object;
    });
    return found;
}

bool PointerEvents::covers(Vector2 screen) {
    const Under found = under(screen);
    return found.hit || found.modal;
}

GameObject* PointerEvents::raycast(Vector2 screen) {
    const auto [hit, modal] = under(screen);
    // Beneath an open dialog nothing takes events.
    if (hit && modal && !isInside(*hit, *modal)) return nullptr;
    // A hit on a plain label inside a button climbs to the button: the nearest object upwards that
    // handles presses or text takes the event.
    for (GameObject* o = hit; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
        if (hasHandler<PointerHandler>(*o) || hasHandler<TextInputHandler>(*o)) return o;
    }
    return nullptr;
}

void PointerEvents::pointerDown(int pointer, Vector2 screen) {
    GameObject* target = raycast(screen);
    // A second press of the same pointer with no release between replaces the first, whose target
    // then gets no onPointerUp.
    presses_.erase(
        std::remove_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.pointer == pointer; }),
        presses_.end());
    // A press on anything but a text handler, empty space included, takes the keyboard focus away.
    engine_.extension<KeyboardFocus>().focus(target && hasHandler<TextInputHandler>(*target) ? target : nullptr);
    if (!target) return;
    presses_.push_back({pointer, target});
    forEachHandler<PointerHandler>(*target, "onPointerDown", [](PointerHandler& h) { h.onPointerDown(); });
}

void PointerEvents::pointerUp(int pointer, Vector2 screen) {
    auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.pointer == pointer; });
    if (it == presses_.end()) return;
    GameObject* target = it->target;
    // The target is copied out first because erasing invalidates the iterator. The entry goes even
    // when the target turns out to be gone.
    presses_.erase(it);
    if (!alive(target)) return;
    forEachHandler<PointerHandler>(*target, "onPointerUp", [](PointerHandler& h) { h.onPointerUp(); });
    // Checked again because onPointerUp may have destroyed or hidden the target. Sliding off the
    // object before letting go gives onPointerUp without a click.
    if (alive(target) && raycast(screen) == target)
        forEachHandler<PointerHandler>(*target, "onPointerClick", [](PointerHandler& h) { h.onPointerClick(); });
}

void PointerEvents::wheel(Vector2 screen, float steps) {
    const Application& app = engine_.application();
    ScrollRect* innermost = nullptr;
    tree_.forEach(engine_, app.screenWidth, app.screenHeight, [&](const UiNode& node) {
        const Vector2 p{screen.x / node.scale, screen.y / node.scale};
        auto* view = node.object.getComponent<ScrollRect>();
        if (view && view->isActiveAndEnabled() && node.rect.contains(p) && node.clip.contains(p)) innermost = view;
    });
    // Wheel up shows what lies above: the content moves down.
    if (innermost) innermost->scroll({0, -steps * innermost->scrollSensitivity});
}

void PointerEvents::textInput(std::string_view text) {
    if (GameObject* target = focused())
        forEachHandler<TextInputHandler>(*target, "onTextInput", [&](TextInputHandler& h) { h.onTextInput(text); });
}

void PointerEvents::backspace() {
    GameObject* target = focused();
    if (!target) return;
    if (auto* field = target->getComponent<InputField>(); field && field->isActiveAndEnabled())
        engine_.guarded(*field, "deleteBackward", [&] { field->deleteBackward(); });
}

// Gives the engine's input a test for taps that fall on the interface. On a screen 1080 pixels
// high, a tap at y 100 is tested at y 980.
InterfaceTaps::InterfaceTaps(Engine& engine)
    : pointers_(engine), taker_(engine.input().addTapTaker([this, &engine](Vector2 pixel) {
          // Taps count from the top-left corner, pointer events from the bottom-left.
          return pointers_.covers({pixel.x, static_cast<float>(engine.application().screenHeight) - pixel.y});
      })) {}

}  // namespace engine::ui
