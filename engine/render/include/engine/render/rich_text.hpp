#pragma once
// The rich-text markup of labels and the log consoles:
//   <b>…</b>            bold
//   <color=NAME>…</color> or <color=#RRGGBB> / <color=#RRGGBBAA>   text colour
//   <size=N>…</size>     text size (N > 0, decimals allowed)
// Tags nest. A closing tag closes the innermost open tag of its kind; a tag left open applies
// to the end of the text. Anything else in angle brackets (unknown tags, bad values, a closing
// tag with nothing to close) is shown as written.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

struct RichTextStyle {
    std::optional<Color> color;  // unset: the label's own colour
    float size = 0;              // 0: the label's own size
    bool bold = false;
    friend bool operator==(const RichTextStyle&, const RichTextStyle&) = default;
};

// A piece of the source text with one style: `length` bytes from `offset`.
struct RichTextRun {
    std::size_t offset = 0;
    std::size_t length = 0;
    RichTextStyle style;
};

// Keeps its working memory between calls, so parsing the same labels again allocates nothing.
// Linear in the text's length.
class RichTextParser {
public:
    // Replaces `runs` with the styled pieces of `text`, in order; empty pieces are left out.
    void parse(std::string_view text, std::vector<RichTextRun>& runs);

private:
    [[nodiscard]] bool apply(std::string_view tag);
    RichTextStyle currentStyle() const;
    // The open tags, one stack per kind: each tag costs O(1), however deep the nesting.
    std::size_t bold_ = 0;
    std::vector<Color> colors_;
    std::vector<float> sizes_;
};

std::vector<RichTextRun> parseRichText(std::string_view text);

// A colour as the markup writes it: a name (case-insensitive: "red", "Green", "yellow", ...) or
// "#RRGGBB" / "#RRGGBBAA". Empty when it is neither.
[[nodiscard]] std::optional<Color> parseRichTextColor(std::string_view value);

}  // namespace engine
