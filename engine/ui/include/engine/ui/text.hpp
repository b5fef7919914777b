#pragma once
// A text label of the retained user interface. Rich text ("<color=…>", "<size=…>", "<b>") is
// kept as written and interpreted by the renderer and by the measurements below.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/render/text_layout.hpp"

namespace engine::ui {

class Text : public BehaviourOf<Text> {
public:
    const std::string& text() const { return text_; }
    // With fitHeightToText, also sets the height of the label's rectangle to preferredHeight().
    void setText(std::string text);
    // setText(text() + more), without copying the text there is.
    void appendText(std::string_view more);

    int fontSize = 24;
    Color color = Color::white();
    bool richText = true;
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // Lines break at the rectangle's width; off, they break only at '\n'.
    bool wrap = true;
    // The label grows and shrinks with its text (its RectTransform's sizeDelta.y follows).
    bool fitHeightToText = false;
    bool raycastTarget = true;

    // What the text needs at the current width of the label's rectangle: the sum of its line
    // heights, and its widest line.
    float preferredHeight() const;
    float preferredWidth() const;
    // Layout settings for a rectangle `width` canvas units wide.
    TextLayoutSettings layoutSettings(float width) const;
    // The text laid out for a rectangle `width` canvas units wide, measured with `fonts`. Kept
    // until the text, a field above, the width or the fonts change: a label that stays the same
    // is parsed and measured once, not each time it is drawn or measured. The reference holds
    // until the next call.
    const TextLayout& layout(const Fonts& fonts, float width) const;
    // How many times the text has been laid out since the label was made.
    std::size_t layoutCount() const { return layoutCount_; }

private:
    void fitHeight();
    std::string text_;
    // The last layout and what it was made from (the text: laidOut_ is cleared when it changes).
    mutable TextLayout layout_;
    mutable bool laidOut_ = false;
    mutable const Fonts* laidOutFonts_ = nullptr;
    mutable TextLayoutSettings laidOutSettings_;
    mutable std::size_t layoutCount_ = 0;
};

}  // namespace engine::ui
