#pragma once
// Helpers that lay out the retained user interface the way a level editor would: canvases,
// panels, labels, buttons and input fields, placed by anchors in canvas units (y up).

#include <functional>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/text.hpp"

namespace scenes::ui {

struct Place {
    engine::Vector2 anchor{0.5f, 0.5f};  // the point of the parent the rectangle hangs on
    engine::Vector2 position{0, 0};      // offset from it
    engine::Vector2 size{200, 60};
    bool fill = false;  // stretch over the whole parent instead
};

inline constexpr Place kFill{{0.5f, 0.5f}, {0, 0}, {0, 0}, true};

engine::GameObject& canvas(engine::Engine& e, const char* name, int sortingOrder = 0);
engine::GameObject& panel(engine::Engine& e, engine::GameObject& parent, const char* name, Place place,
                          engine::Color color);
engine::ui::Text& label(engine::Engine& e, engine::GameObject& parent, const char* name, std::string text, Place place,
                        int fontSize = 28, engine::TextAnchor align = engine::TextAnchor::MiddleCenter);
// `onClick` may be empty, for listeners added later.
engine::ui::Button& button(engine::Engine& e, engine::GameObject& parent, const char* name, std::string caption,
                           Place place, std::function<void()> onClick);
// The field's text starts at the left; a caret (child "Caret" of its "Text") blinks while it
// has the keyboard focus.
engine::ui::InputField& inputField(engine::Engine& e, engine::GameObject& parent, const char* name,
                                   std::string placeholder, Place place);

// On a canvas narrower than `belowWidth` units, `obj` (placed by these helpers) takes the place
// `narrow` instead of its own.
void narrowPlace(engine::GameObject& obj, Place narrow, float belowWidth = 1280);

// `key` (an engine::Input key or button name) works `control` as a pointer would: held, it holds
// the control down; released, it clicks it.
void keyShortcut(engine::GameObject& control, const char* key);

// A modal confirmation: a full-screen backdrop that dims and hides everything beneath it and
// takes every pointer event, with a 600 x 260 card in its middle asking `question` in its upper
// half. The answers go in the card's lower half (on the card, or on the backdrop over it). The
// caller switches the backdrop on and off.
struct Dialog {
    engine::GameObject* backdrop = nullptr;
    engine::GameObject* card = nullptr;
};
Dialog dialog(engine::Engine& e, engine::GameObject& parent, const char* name, std::string question);

}  // namespace scenes::ui
