#include "engine/ui/input_field.hpp"

#include "engine/game_object.hpp"
#include "engine/render/text_layout.hpp"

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
    if (characterLimit > 0) text.resize(prefixBytes(text, characterLimit));
    if (text == text_) return;
    text_ = std::move(text);
    show();
    onValueChanged.invoke(text_);
}

void InputField::onTextInput(std::string_view typed) {
    if (!interactable) return;
    std::string next = text_;
    for (char c : typed)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) next.push_back(c);
    setText(std::move(next));
}

void InputField::deleteBackward() {
    if (!interactable || text_.empty()) return;
    size_t cut = text_.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
    setText(text_.substr(0, cut));
}

void InputField::show() {
    if (textComponent) textComponent->setText(text_);
    if (placeholder && placeholder->gameObject().activeSelf() != text_.empty())
        placeholder->gameObject().setActive(text_.empty());
}

}  // namespace engine::ui
