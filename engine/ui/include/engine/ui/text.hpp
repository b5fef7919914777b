#pragma once
// A text label of the retained user interface. Rich text ("<color=…>", "<size=…>", "<b>") is
// kept as written and interpreted by the renderer.

#include <string>

#include "engine/engine.hpp"

namespace engine::ui {

class Text : public BehaviourOf<Text> {
public:
    const std::string& text() const { return text_; }
    void setText(std::string text);

    int fontSize = 24;
    Color color = Color::white();
    bool richText = true;

private:
    std::string text_;
};

}  // namespace engine::ui
