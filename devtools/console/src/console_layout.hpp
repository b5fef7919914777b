#pragma once
// Measures the console's text one piece at a time, so a new message costs the layout of that
// message only, and finds the entries that a scroll view's window shows.
//
// The console's text is the size opening, the title, a line break before each entry and the size
// closing. Each piece (the title, an entry) is laid out and drawn alone at the console's font size,
// so a tag a piece leaves open ends with it and a closing tag with nothing to close in it shows as
// written. Where every piece closes the tags it opens, as the console's own lines do, each line of
// the whole text is a line of one piece: the pieces' heights add up to the whole text's.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "engine/render/text_layout.hpp"
#include "engine/ui/gui.hpp"

namespace Cindral {

class ConsoleLayout {
public:
    // A new entry went to the front or the end of the list; it is measured by the next update().
    void added(bool atFront);

    // Brings the measurements up to date for `entries` (in display order) and `title`, drawn in
    // `style` with the console's `fontSize` (0 or less: the style's own) at `width` pixels: measures the entries added
    // since the last call, or all of them again when the width, the font size or the style's layout changed.
    void update(const engine::Fonts& fonts, const std::deque<std::string>& entries, std::string_view title,
                const engine::gui::GUIStyle& style, int fontSize, float width);

    // Height a box needs for the whole text, padding included.
    float boxHeight() const;
    // The title's text top to bottom, from the box's top (padding included).
    float titleBottom() const;
    // Top of entry `i`'s text from the box's top, and its height.
    double entryTop(std::size_t i) const;
    float entryHeight(std::size_t i) const { return records_[i].height; }
    // The first entry whose text reaches below `y` (from the box's top); size() when none.
    std::size_t firstBelow(double y) const;
    std::size_t size() const { return records_.size(); }
    // Bytes of text laid out so far, for tests and tools: what measuring has cost.
    std::size_t measuredBytes() const { return measuredBytes_; }

private:
    struct Record {
        double top = 0;  // from the top of the first entry measured after the last full update
        float height = 0;
        bool endsWithLineBreak = false;
    };
    void measure(const engine::Fonts& fonts, std::string_view text, Record& record);
    double titlePart() const;

    std::deque<Record> records_;
    std::size_t pendingFront_ = 0, pendingBack_ = 0;
    double frontSum_ = 0, backSum_ = 0;
    std::size_t measuredBytes_ = 0;

    std::string title_;
    bool titleMeasured_ = false;
    Record titleRecord_;

    int fontSize_ = 0;
    float width_ = -1;
    engine::TextLayoutSettings settings_;
    engine::gui::RectOffset padding_;
    float finalLineHeight_ = 0;  // an empty last line of the whole text: the style's own size
    float lineHeight_ = 0;       // an empty line inside the text: the console's size
    engine::TextLayout layout_;
};

}  // namespace Cindral
