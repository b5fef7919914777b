/*
 * Holds a label's string and its laid-out form. Layout is done on demand and kept until the text,
 * the settings or the fonts change; setText and appendText mark it stale and, where
 * fitHeightToText is set, resize the label at once.
 */
#include "engine/ui/text.hpp"

#include <fmt/format.h>

#include "engine/core/engine.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine::ui {

void Text::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    laidOut_ = false;
    if (owner_ && owner_->engine().tracing())
        owner_->engine().trace("text", owner_->path(), fmt::format("\"{}\"", text_));
    fitHeight();
}

void Text::appendText(std::string_view more) {
    if (more.empty()) return;
    text_.append(more);
    laidOut_ = false;
    if (owner_ && owner_->engine().tracing())
        owner_->engine().trace("text", owner_->path(), fmt::format("\"{}\"", text_));
    fitHeight();
}

TextLayoutSettings Text::layoutSettings(float width) const {
    TextLayoutSettings s;
    s.fontSize = static_cast<float>(fontSize);
    s.color = color;
    // With wrapping off the width stays out of the settings, so a resize alone causes no new
    // layout.
    s.wrapWidth = wrap ? width : 0;
    s.richText = richText;
    s.bold = bold;
    return s;
}

const TextLayout& Text::layout(const Fonts& fonts, float width) const {
    const TextLayoutSettings settings = layoutSettings(width);
    // Only the text setters clear laidOut_; a new width, font size or colour is noticed by
    // comparing the settings.
    if (!laidOut_ || laidOutFonts_ != &fonts || !(laidOutSettings_ == settings)) {
        layout_.layout(fonts, text_, settings);
        laidOut_ = true;
        laidOutFonts_ = &fonts;
        laidOutSettings_ = settings;
        ++layoutCount_;
    }
    // The reference is to the one kept layout, so a later call with another wrap width changes
    // what the caller holds.
    return layout_;
}

namespace {

float measure(const Text& label, bool height) {
    const auto* rt = label.getComponent<RectTransform>();
    const float width = rt ? rt->canvasRect().width : 0;
    const TextLayout& layout = label.layout(label.engine().extension<Fonts>(), width);
    return height ? layout.height() : layout.width();
}

}  // namespace

float Text::preferredHeight() const { return owner_ ? measure(*this, true) : 0; }
float Text::preferredWidth() const { return owner_ ? measure(*this, false) : 0; }

void Text::fitHeight() {
    if (!fitHeightToText || !owner_) return;
    auto* rt = getComponent<RectTransform>();
    if (!rt) return;
    // The height between the anchors is the parent's share; sizeDelta adds the rest.
    const Transform* parent = owner_->transform().parent();
    const float parentHeight = parent ? layoutRect(parent->gameObject()).height : 0;
    // In a parent 100 high, text 130 high gets a sizeDelta of 30 when the anchors span 0 to 1, and
    // 130 when they coincide.
    rt->sizeDelta.y = preferredHeight() - parentHeight * (rt->anchorMax.y - rt->anchorMin.y);
}

}  // namespace engine::ui
