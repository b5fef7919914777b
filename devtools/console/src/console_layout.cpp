/*
 * Keeps the height and position of each console entry so that a frame needn't lay out the whole
 * log. New entries are only counted when added; the next update measures them, and remeasures
 * everything if the width, font size, style settings or vertical padding changed. Positions are
 * stored relative to a fixed origin between the entries added in front and those added behind, so
 * growth at either end leaves the stored ones valid. Queries add the title and the front total,
 * and are right only after an update.
 */
#include "console_layout.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/render/font.hpp"
#include "engine/render/rich_text.hpp"

namespace Cindral {

namespace {

// The whole value must be a finite number above zero: "12.8" passes, while "12px", "0" and "inf"
// don't.
bool isSize(std::string_view value) {
    float v = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, v);
    return ec == std::errc() && ptr == end && std::isfinite(v) && v > 0;
}

// Walks the tags the way the rich-text parser does: whether the text's last shown character is a
// line break.
bool endsWithLineBreak(std::string_view text) {
    std::size_t bold = 0, colors = 0, sizes = 0;
    char last = 0;
    std::size_t i = 0, close = 0;
    auto pop = [](std::size_t& open) {
        if (open == 0) return false;  // nothing to close: shown as written
        --open;
        return true;
    };
    while (i < text.size()) {
        if (text[i] != '<') {
            last = text[i++];
            continue;
        }
        // A '>' found earlier and still ahead is also the next one for this '<', so a run of '<'
        // doesn't search the same stretch again.
        if (close <= i) close = text.find('>', i + 1);
        if (close == std::string_view::npos) {
            last = text.back();
            break;
        }
        const std::string_view tag = text.substr(i + 1, close - i - 1);
        bool applied = false;
        if (tag == "b") {
            ++bold;
            applied = true;
        } else if (tag == "/b") {
            applied = pop(bold);
        } else if (tag == "/color") {
            applied = pop(colors);
        } else if (tag == "/size") {
            applied = pop(sizes);
        } else if (tag.starts_with("color=") && engine::parseRichTextColor(tag.substr(6))) {
            ++colors;
            applied = true;
        } else if (tag.starts_with("size=") && isSize(tag.substr(5))) {
            ++sizes;
            applied = true;
        }
        if (applied) {
            i = close + 1;
        } else {
            // Only the '<' is taken as shown, and scanning resumes right after it, so "<<b>" still
            // opens bold. "<b>a\n</b>" ends with a line break, but "a\n</b>" ends with a shown
            // '>'.
            last = '<';
            ++i;
        }
    }
    return last == '\n';
}

}  // namespace

void ConsoleLayout::added(bool atFront) {
    if (atFront) {
        records_.emplace_front();
        ++pendingFront_;
    } else {
        records_.emplace_back();
        ++pendingBack_;
    }
}

// Uses settings_, so update() has to store new settings before it measures anything.
void ConsoleLayout::measure(const engine::Fonts& fonts, std::string_view text, Record& record) {
    layout_.layout(fonts, text, settings_);
    measuredBytes_ += text.size();
    record.height = layout_.height();
    record.endsWithLineBreak = endsWithLineBreak(text);
}

void ConsoleLayout::update(const engine::Fonts& fonts, const std::deque<std::string>& entries, std::string_view title,
                           const engine::gui::GUIStyle& style, int fontSize, float width) {
    engine::TextLayoutSettings settings = style.layoutSettings(width);
    if (fontSize > 0) settings.fontSize = static_cast<float>(fontSize);
    const engine::gui::RectOffset& pad = style.padding;
    const bool restyled = width != width_ || fontSize != fontSize_ || !(settings == settings_) ||
                          pad.top != padding_.top || pad.bottom != padding_.bottom;
    if (restyled) {
        settings_ = settings;
        width_ = width;
        fontSize_ = fontSize;
        padding_ = pad;
        const engine::Font& regular = fonts.get(settings.bold ? engine::FontStyle::Bold : engine::FontStyle::Regular);
        lineHeight_ = regular.lineHeight(settings.fontSize);
        finalLineHeight_ = regular.lineHeight(style.effectiveFontSize());
        titleMeasured_ = false;
        // Every entry again, top to bottom.
        pendingFront_ = 0;
        pendingBack_ = records_.size();
        frontSum_ = backSum_ = 0;
    }
    // The title's height is not part of any stored top, so a new title shifts the entries without
    // measuring them again.
    if (!titleMeasured_ || title != title_) {
        title_.assign(title);
        titleRecord_ = {};
        if (!title_.empty()) measure(fonts, title_, titleRecord_);
        titleMeasured_ = true;
    }
    // Entries put in front were added innermost first.
    for (std::size_t k = pendingFront_; k-- > 0;) {
        Record& r = records_[k];
        measure(fonts, entries[k], r);
        // The sum grows before the top is set, so the top is the entry's upper edge above the
        // origin. Front entries of height 10 and then 20 get tops -10 and -30, with frontSum_ at
        // 30.
        frontSum_ += r.height;
        r.top = -frontSum_;
    }
    for (std::size_t k = records_.size() - pendingBack_; k < records_.size(); ++k) {
        Record& r = records_[k];
        measure(fonts, entries[k], r);
        r.top = backSum_;
        backSum_ += r.height;
    }
    pendingFront_ = pendingBack_ = 0;
}

double ConsoleLayout::titlePart() const {
    // Without a title the text still starts with an empty line: the first entry's line break.
    if (title_.empty()) return records_.empty() ? 0 : lineHeight_;
    return titleRecord_.height;
}

float ConsoleLayout::titleBottom() const { return static_cast<float>(padding_.top + titlePart()); }

float ConsoleLayout::boxHeight() const {
    double text = titlePart() + frontSum_ + backSum_;
    // The whole text's last line, when empty, has the style's own size, not the console's.
    const bool emptyLast =
        records_.empty() ? (!title_.empty() && titleRecord_.endsWithLineBreak) : records_.back().endsWithLineBreak;
    // With a line height of 18 at the console's size and 15 at the style's own, the box gets 3
    // shorter.
    if (emptyLast) text += finalLineHeight_ - lineHeight_;
    return static_cast<float>(text + padding_.top + padding_.bottom);
}

double ConsoleLayout::entryTop(std::size_t i) const { return padding_.top + titlePart() + frontSum_ + records_[i].top; }

// Binary search, which relies on the entries' lower edges never decreasing with the index. An
// entry ending exactly at y counts as above it: for lower edges 30, 50 and 90 and y = 50 the
// result is 2. When no entry reaches below y, the result is the number of records, which ends the
// drawing loop at once.
std::size_t ConsoleLayout::firstBelow(double y) const {
    std::size_t lo = 0, hi = records_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (entryTop(mid) + records_[mid].height <= y) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

}  // namespace Cindral
