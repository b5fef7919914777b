/*
 * Splits text with b, color and size tags into runs of one style, given as offsets into the
 * original text, so no characters are copied. parse() finds the tags, apply() updates a bold
 * counter and the stacks of colours and sizes, and currentStyle() reads their tops. A tag that
 * isn't understood stays in the text as written.
 */
#include "engine/render/rich_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace engine {

namespace {

struct NamedColor {
    std::string_view name;
    std::uint32_t rgba;
};

constexpr NamedColor kNamedColors[] = {
    {"aqua", 0x00FFFFFF},    {"black", 0x000000FF},    {"blue", 0x0000FFFF},      {"brown", 0xA52A2AFF},
    {"cyan", 0x00FFFFFF},    {"darkblue", 0x0000A0FF}, {"fuchsia", 0xFF00FFFF},   {"green", 0x008000FF},
    {"grey", 0x808080FF},    {"gray", 0x808080FF},     {"lightblue", 0xADD8E6FF}, {"lime", 0x00FF00FF},
    {"magenta", 0xFF00FFFF}, {"maroon", 0x800000FF},   {"navy", 0x000080FF},      {"olive", 0x808000FF},
    {"orange", 0xFFA500FF},  {"purple", 0x800080FF},   {"red", 0xFF0000FF},       {"silver", 0xC0C0C0FF},
    {"teal", 0x008080FF},    {"white", 0xFFFFFFFF},    {"yellow", 0xFFFF00FF},
};

// Red is in the highest byte and alpha in the lowest: 0xFFA500FF gives 1, 165/255, 0 and 1.
Color fromRgba(std::uint32_t v) {
    return {static_cast<float>((v >> 24) & 0xFF) / 255.0f, static_cast<float>((v >> 16) & 0xFF) / 255.0f,
            static_cast<float>((v >> 8) & 0xFF) / 255.0f, static_cast<float>(v & 0xFF) / 255.0f};
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::optional<float> parseSize(std::string_view value) {
    float v = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, v);
    // The whole value must be a number, so "20px" is refused. from_chars also accepts "inf" and
    // "nan", hence the isfinite test.
    if (ec != std::errc() || ptr != end || !std::isfinite(v) || v <= 0) return std::nullopt;
    return v;
}

}  // namespace

std::optional<Color> parseRichTextColor(std::string_view value) {
    if (!value.empty() && value.front() == '#') {
        const std::string_view hex = value.substr(1);
        // At most eight digits means the value fits in 32 bits.
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        std::uint32_t v = 0;
        auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
        if (ec != std::errc() || ptr != hex.data() + hex.size()) return std::nullopt;
        // Six digits carry no alpha, so they move up a byte and become opaque: FF8000 turns into
        // FF8000FF.
        return fromRgba(hex.size() == 6 ? (v << 8) | 0xFF : v);
    }
    for (const NamedColor& c : kNamedColors)
        if (equalsIgnoreCase(c.name, value)) return fromRgba(c.rgba);
    return std::nullopt;
}

// Returns false for an unknown tag, a bad value or a closing tag with nothing open, and then
// leaves the state as it was. Tag names must be in lower case, unlike colour names.
bool RichTextParser::apply(std::string_view tag) {
    // The innermost open tag of a kind is the last of its stack; the styles of the kinds are
    // independent, so closing it never changes what the other kinds show.
    if (tag == "b") {
        ++bold_;
        return true;
    }
    if (tag == "/b") {
        if (bold_ == 0) return false;
        --bold_;
        return true;
    }
    auto close = [](auto& stack) {
        if (stack.empty()) return false;
        stack.pop_back();
        return true;
    };
    if (tag == "/color") return close(colors_);
    if (tag == "/size") return close(sizes_);
    if (tag.starts_with("color=")) {
        auto c = parseRichTextColor(tag.substr(6));
        if (!c) return false;
        colors_.push_back(*c);
        return true;
    }
    if (tag.starts_with("size=")) {
        auto s = parseSize(tag.substr(5));
        if (!s) return false;
        sizes_.push_back(*s);
        return true;
    }
    return false;
}

RichTextStyle RichTextParser::currentStyle() const {
    RichTextStyle style;
    style.bold = bold_ > 0;
    if (!colors_.empty()) style.color = colors_.back();
    if (!sizes_.empty()) style.size = sizes_.back();
    return style;
}

// Resetting the state first lets one parser serve many texts. In "a<b>c</b>" the runs are offset
// 0, length 1, plain, and offset 4, length 1, bold. A tag left open lasts to the end.
void RichTextParser::parse(std::string_view text, std::vector<RichTextRun>& runs) {
    runs.clear();
    bold_ = 0;
    colors_.clear();
    sizes_.clear();
    std::size_t runStart = 0;
    std::size_t i = 0;
    // The first '>' after the '<' at i; looked for again only once i has passed it, so text
    // full of '<' costs one pass.
    std::size_t close = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (close <= i) close = text.find('>', i + 1);
        // Without another '>' no tag can follow, so the rest joins the last run.
        if (close == std::string_view::npos) break;
        // Taken before apply() changes the state, because the text up to this tag still has the
        // old style.
        const RichTextStyle before = currentStyle();
        if (!apply(text.substr(i + 1, close - i - 1))) {
            // Skips just the '<', so a tag further in is still found: "<x<b>" shows "<x" and then
            // turns bold.
            ++i;  // shown as written
            continue;
        }
        // Adjacent tags have no text between them and add no empty run.
        if (i > runStart) runs.push_back({runStart, i - runStart, before});
        i = close + 1;
        runStart = i;
    }
    if (text.size() > runStart) runs.push_back({runStart, text.size() - runStart, currentStyle()});
}

std::vector<RichTextRun> parseRichText(std::string_view text) {
    RichTextParser parser;
    std::vector<RichTextRun> runs;
    parser.parse(text, runs);
    return runs;
}

}  // namespace engine
