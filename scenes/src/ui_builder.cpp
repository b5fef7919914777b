/*
 * Builds scene UI in code: each function creates a game object, gives it the components for one
 * kind of element and returns a handle for further adjustment. canvas makes a root object without
 * a parent, and the other builders hang their objects below the parent they are given. Placement
 * goes through placed, and larger elements are composed from smaller ones: button and inputField
 * use label, and dialog uses panel and label. narrowPlace and keyShortcut instead add a component
 * to an object that already exists, so they come after the builder call.
 */
#include "scenes/ui_builder.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/key_shortcut.hpp"
#include "engine/ui/modal.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/reflow.hpp"

namespace scenes::ui {

namespace {

// Turns a Place into a RectTransform. With fill set, only the fill flag counts and the anchor,
// position and size in the Place are ignored.
engine::GameObject& placed(engine::Engine& e, engine::GameObject& parent, const char* name, Place place) {
    auto& obj = e.createObject(name, &parent);
    auto& rect = obj.addComponent<engine::ui::RectTransform>();
    if (place.fill) {
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        // Between anchors at opposite corners the size is relative to the parent, so zero means
        // exactly as large as the parent. inputField later sets it to -36 wide for an inset.
        rect.sizeDelta = {0, 0};
    } else {
        rect.anchorMin = rect.anchorMax = place.anchor;
        // Pivot and anchor are the same point, so the position is the distance between matching
        // edges or corners. With anchor {0.5, 1} and position {0, -30}, the top edge lies 30 units
        // below the parent's top edge.
        rect.pivot = place.anchor;
        rect.anchoredPosition = place.position;
        rect.sizeDelta = place.size;
    }
    return obj;
}

}  // namespace

engine::GameObject& canvas(engine::Engine& e, const char* name, int sortingOrder) {
    auto& obj = e.createObject(name);
    auto& c = obj.addComponent<engine::ui::Canvas>();
    c.sortingOrder = sortingOrder;
    // Sized by the window's short side (720 canvas units): the layouts reflow to the window's shape.
    c.screenMatchMode = engine::ui::ScreenMatchMode::ShortSide;
    return obj;
}

engine::GameObject& panel(engine::Engine& e, engine::GameObject& parent, const char* name, Place place,
                          engine::Color color) {
    auto& obj = placed(e, parent, name, place);
    obj.addComponent<engine::ui::Image>().color = color;
    return obj;
}

engine::ui::Text& label(engine::Engine& e, engine::GameObject& parent, const char* name, std::string text, Place place,
                        int fontSize, engine::TextAnchor align) {
    auto& obj = placed(e, parent, name, place);
    auto& t = obj.addComponent<engine::ui::Text>();
    t.fontSize = fontSize;
    t.alignment = align;
    // Text takes no pointer hits, so a click on a caption goes to the control behind it.
    t.raycastTarget = false;
    t.setText(std::move(text));
    return t;
}

engine::ui::Button& button(engine::Engine& e, engine::GameObject& parent, const char* name, std::string caption,
                           Place place, std::function<void()> onClick) {
    auto& obj = placed(e, parent, name, place);
    obj.addComponent<engine::ui::Image>().color = {0.16f, 0.42f, 0.85f, 0.95f};
    auto& b = obj.addComponent<engine::ui::Button>();
    // An empty std::function throws when called, so it is not registered; the button then simply
    // starts with no listener.
    if (onClick) b.onClick.addListener(std::move(onClick));
    label(e, obj, "Text", std::move(caption), kFill, 26);
    return b;
}

engine::ui::InputField& inputField(engine::Engine& e, engine::GameObject& parent, const char* name,
                                   std::string placeholder, Place place) {
    auto& obj = placed(e, parent, name, place);
    obj.addComponent<engine::ui::Image>().color = {0.95f, 0.95f, 0.95f, 1};
    auto& field = obj.addComponent<engine::ui::InputField>();
    field.characterLimit = 24;
    // Text from the left, inset from the edges, with the caret after it.
    auto& hint = label(e, obj, "Placeholder", std::move(placeholder), kFill, 26, engine::TextAnchor::MiddleLeft);
    hint.color = {0.5f, 0.5f, 0.5f, 1};
    // 36 units narrower than the field in total, which is 18 on each side with a centred pivot.
    // The shown text gets the same inset, so typed text starts where the hint did.
    hint.getComponent<engine::ui::RectTransform>()->sizeDelta = {-36, 0};
    auto& shown = label(e, obj, "Text", "", kFill, 26, engine::TextAnchor::MiddleLeft);
    shown.color = {0.08f, 0.08f, 0.1f, 1};
    shown.wrap = false;
    shown.getComponent<engine::ui::RectTransform>()->sizeDelta = {-36, 0};
    // A child of the text, not of the field, so its position is measured from the text's inset
    // left edge.
    auto& caret = panel(e, shown.gameObject(), "Caret", {{0, 0.5f}, {0, 0}, {3, 34}}, {0.1f, 0.3f, 0.85f, 1});
    caret.getComponent<engine::ui::Image>()->raycastTarget = false;
    caret.setActive(false);
    field.placeholder = &hint;
    field.textComponent = &shown;
    field.caret = caret.getComponent<engine::ui::RectTransform>();
    return field;
}

// Needs an object that already has a RectTransform. The wide placement is a copy of the rect at
// this moment, so any change to the rect has to come before this call.
void narrowPlace(engine::GameObject& obj, Place narrow, float belowWidth) {
    auto& rect = *obj.getComponent<engine::ui::RectTransform>();
    auto& placement = obj.addComponent<engine::ui::NarrowPlacement>();
    placement.belowWidth = belowWidth;
    placement.wide = {rect.anchorMin, rect.anchorMax, rect.pivot, rect.anchoredPosition, rect.sizeDelta};
    // Spelled out by the same rules as placed: fill stretches between the corners, otherwise the
    // one anchor serves as both anchors and as the pivot.
    placement.narrow = narrow.fill
                           ? engine::ui::NarrowPlacement::Placement{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}
                           : engine::ui::NarrowPlacement::Placement{narrow.anchor, narrow.anchor, narrow.anchor,
                                                                    narrow.position, narrow.size};
}

void keyShortcut(engine::GameObject& control, const char* key) {
    control.addComponent<engine::ui::KeyShortcut>().key = key;
}

// The backdrop covers the whole parent and carries the Modal, and the card is its child, so hiding
// the backdrop hides the dialog. The question takes the band from 30 to 100 units below the card's
// top, which leaves 160 of the 260 units for the caller's controls.
Dialog dialog(engine::Engine& e, engine::GameObject& parent, const char* name, std::string question) {
    Dialog d;
    d.backdrop = &panel(e, parent, name, kFill, {0.02f, 0.03f, 0.06f, 0.93f});
    d.backdrop->addComponent<engine::ui::Modal>();
    d.card = &panel(e, *d.backdrop, "Card", {{0.5f, 0.5f}, {0, 0}, {600, 260}}, {0.12f, 0.16f, 0.25f, 1});
    label(e, *d.card, "Question", std::move(question), {{0.5f, 1}, {0, -30}, {560, 70}}, 40);
    return d;
}

}  // namespace scenes::ui
