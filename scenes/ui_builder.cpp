/*
 * Builds scene UI in code, one function for each kind of element, and returns the new object or
 * its main component so that the caller can adjust it. canvas creates a root object, and the other
 * functions attach theirs to a given parent through placed. button and inputField add their texts
 * as children by calling label, so a change to label reaches them too. No state is kept between
 * calls.
 */
#include "scenes/ui_builder.hpp"

#include "engine/engine.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"

namespace scenes::ui {

namespace {

// Gives the new object a RectTransform from the Place: either stretched over the parent, or a
// fixed size at one anchor. The anchor, position and size are not read when fill is set.
engine::GameObject& placed(engine::Engine& e, engine::GameObject& parent, const char* name, Place place) {
    auto& obj = e.createObject(name, &parent);
    auto& rect = obj.addComponent<engine::ui::RectTransform>();
    if (place.fill) {
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.sizeDelta = {0, 0};
    } else {
        rect.anchorMin = rect.anchorMax = place.anchor;
        // The pivot follows the anchor, so an object anchored at a corner is offset from that
        // corner by its own matching corner. Anchor {1, 1} with position {-10, -10} leaves a gap
        // of 10 units at the top and right.
        rect.pivot = place.anchor;
        rect.anchoredPosition = place.position;
        rect.sizeDelta = place.size;
    }
    return obj;
}

}  // namespace

engine::GameObject& canvas(engine::Engine& e, const char* name, int sortingOrder) {
    auto& obj = e.createObject(name);
    obj.addComponent<engine::ui::Canvas>().sortingOrder = sortingOrder;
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
    // The text lies over its control, so it must not take the pointer hits meant for the button or
    // field behind it.
    t.raycastTarget = false;
    t.setText(std::move(text));
    return t;
}

engine::ui::Button& button(engine::Engine& e, engine::GameObject& parent, const char* name, std::string caption,
                           Place place, std::function<void()> onClick) {
    auto& obj = placed(e, parent, name, place);
    obj.addComponent<engine::ui::Image>().color = {0.16f, 0.42f, 0.85f, 0.95f};
    auto& b = obj.addComponent<engine::ui::Button>();
    // Only a callable function is added, because invoking an empty std::function throws.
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
    auto& hint = label(e, obj, "Placeholder", std::move(placeholder), kFill, 26);
    hint.color = {0.5f, 0.5f, 0.5f, 1};
    auto& shown = label(e, obj, "Text", "", kFill, 26);
    shown.color = {0.08f, 0.08f, 0.1f, 1};
    // The field works on these two child texts through plain pointers, so both are created first
    // and have to stay alive as long as the field uses them.
    field.placeholder = &hint;
    field.textComponent = &shown;
    return field;
}

}  // namespace scenes::ui
