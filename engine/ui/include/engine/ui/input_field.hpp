#pragma once
// A single-line text entry. Typed text is appended at the end; the label in textComponent shows
// the text, the placeholder's object shows only while the text is empty. While the field has the
// keyboard focus (engine/ui/focus.hpp) its caret blinks after the text.

#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/input.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_event.hpp"

namespace engine::ui {

class InputField : public BehaviourOf<InputField>, public PointerHandler, public TextInputHandler {
public:
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;
    // Most characters the text may hold (0: no limit); longer input is cut.
    int characterLimit = 0;
    bool interactable = true;
    // Takes the keyboard focus whenever it is enabled: the field a screen starts typing into.
    bool focusOnEnable = false;
    // A thin mark, best a child of textComponent's object (optional). While the field has the
    // focus it blinks (half a second on, half off, in real time) just after the text: left- or
    // centre-aligned text moves it along.
    RectTransform* caret = nullptr;
    UiEvent<const std::string&> onValueChanged;

    const std::string& text() const { return text_; }
    // Replaces the text (cut to the limit) and shows it; onValueChanged runs when it changed.
    void setText(std::string text);
    // Appends typed text; line breaks and other control characters are dropped.
    void onTextInput(std::string_view typed) override;
    // Removes the last character (a whole UTF-8 sequence).
    void deleteBackward();

    void awake() override { show(); }
    void onEnable() override;
    // Gives up the keyboard focus.
    void onDisable() override;
    // Places and blinks the caret.
    void update() override;

    bool focused() const;
    // Takes the keyboard focus.
    void activateInputField();

private:
    void show();
    std::string text_;
};

}  // namespace engine::ui
