/*
 * Holds the text of an editable field and shows it, with a placeholder while it is empty and a
 * blinking caret. Typing and deleting both end in setText, which applies the limit, updates the
 * label and then tells the listeners. Which field has the focus is kept in the engine's
 * KeyboardFocus, not here.
 */
#include "engine/ui/input_field.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/text_layout.hpp"
#include "engine/ui/focus.hpp"

namespace engine::ui {

namespace {

// Byte length of the first `limit` code points of `text`.
size_t prefixBytes(std::string_view text, int limit) {
    size_t pos = 0;
    for (int n = 0; n < limit && pos < text.size(); ++n) decodeUtf8(text, pos);
    return pos;
}

}  // namespace

void InputField::setText(std::string text) {
    // A limit of 0 or less means none. With a limit of 2, "éab" keeps 3 bytes: two for "é" and one
    // for "a".
    if (characterLimit > 0) text.resize(prefixBytes(text, characterLimit));
    // Typing into a full field ends here, so listeners aren't told of a change that didn't happen.
    if (text == text_) return;
    text_ = std::move(text);
    show();
    onValueChanged.invoke(text_);
}

void InputField::onTextInput(std::string_view typed) {
    if (!interactable) return;
    std::string next = text_;
    // Control characters are dropped. The cast matters where char is signed: the bytes of a
    // multi-byte character would be negative and be dropped too.
    for (char c : typed)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) next.push_back(c);
    setText(std::move(next));
}

void InputField::deleteBackward() {
    if (!interactable || text_.empty()) return;
    // Continuation bytes have the form 10xxxxxx, so stepping back over them reaches the lead byte
    // and removes the last code point whole.
    size_t cut = text_.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
    setText(text_.substr(0, cut));
}

void InputField::onEnable() {
    if (focusOnEnable) activateInputField();
}

void InputField::onDisable() {
    engine().extension<KeyboardFocus>().release(gameObject());
    if (caret && caret->gameObject().activeSelf()) caret->gameObject().setActive(false);
}

bool InputField::focused() const { return engine().extension<KeyboardFocus>().has(gameObject()); }

void InputField::activateInputField() { engine().extension<KeyboardFocus>().focus(&gameObject()); }

void InputField::update() {
    if (!caret) return;
    const bool on = focused() && interactable && std::fmod(engine().time().unscaledTime, 1.0) < 0.5;
    if (on && textComponent) {
        const float width = textComponent->preferredWidth();
        const TextAnchor a = textComponent->alignment;
        const bool centred =
            a == TextAnchor::UpperCenter || a == TextAnchor::MiddleCenter || a == TextAnchor::LowerCenter;
        caret->anchorMin = caret->anchorMax = {centred ? 0.5f : 0.0f, 0.5f};
        caret->pivot = {0, 0.5f};
        // Centred text 80 wide ends 40 to the right of the middle, where the caret's left edge
        // goes.
        caret->anchoredPosition.x = centred ? width / 2 : width;
    }
    if (caret->gameObject().activeSelf() != on) caret->gameObject().setActive(on);
}

void InputField::show() {
    if (textComponent) textComponent->setText(text_);
    if (placeholder && placeholder->gameObject().activeSelf() != text_.empty())
        placeholder->gameObject().setActive(text_.empty());
}

}  // namespace engine::ui
