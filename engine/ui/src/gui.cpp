/*
 * Forwards immediate-mode drawing to the installed backend, if there is one, and turns a style
 * into text layout settings that the height measurement uses without any backend.
 */
#include "engine/ui/gui.hpp"

namespace engine::gui {

namespace {

GUISkin makeDefaultSkin() {
    GUISkin s;
    // One translucent pixel is enough, as backgrounds are stretched over the box.
    auto background = std::make_shared<Texture>(1, 1);
    background->setPixel(0, 0, {0.1f, 0.1f, 0.1f, 0.75f});
    background->apply();
    s.box.alignment = TextAnchor::UpperCenter;
    s.box.normalBackground = std::move(background);
    s.box.padding = {4, 4, 4, 4};
    return s;
}

}  // namespace

TextLayoutSettings GUIStyle::layoutSettings(float width) const {
    TextLayoutSettings s;
    s.fontSize = effectiveFontSize();
    s.color = textColor;
    s.richText = richText;
    // Wrapping leaves out the side padding: a 200 pixel box with 4 on each side wraps at 192.
    // Without wordWrap the width is 0.
    s.wrapWidth = wordWrap ? width - static_cast<float>(padding.left + padding.right) : 0;
    return s;
}

float GUIStyle::calcHeight(const Fonts& fonts, std::string_view text, float width) const {
    // The layout is local, so each call parses and measures the text again.
    TextLayout layout;
    layout.layout(fonts, text, layoutSettings(width));
    return layout.height() + static_cast<float>(padding.top + padding.bottom);
}

Gui::Gui(Engine&) : skin(makeDefaultSkin()) {}

void Gui::box(const Rect& position, std::string_view text, const GUIStyle& style) {
    if (backend_) backend_->box(position, text, style);
}

Vector2 Gui::beginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect,
                             bool alwaysShowHorizontal, bool alwaysShowVertical) {
    if (!backend_) return scrollPosition;
    return backend_->beginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical);
}

void Gui::endScrollView() {
    if (backend_) backend_->endScrollView();
}

}  // namespace engine::gui
