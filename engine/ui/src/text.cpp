#include "engine/ui/text.hpp"

#include <fmt/format.h>

namespace engine::ui {

namespace {
// The text in double quotes, with quotes, backslashes and line breaks escaped.
std::string quotedForTrace(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}
}  // namespace

void Text::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    if (owner_ && owner_->engine().tracing())
        owner_->engine().trace("text", owner_->path(), quotedForTrace(text_));
}

}  // namespace engine::ui
