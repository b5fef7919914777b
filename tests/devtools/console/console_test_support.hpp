#pragma once
// A console on an engine of its own with a fixed clock and screen, and a GUI backend that records
// what the console draws.

#include <string>
#include <vector>

#include "devtools/console/console_gui_controller.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/font.hpp"
#include "engine/ui/gui.hpp"

namespace consoletest {

using Console = Cindral::ConsoleGUIController;

struct DrawnBox {
    engine::Rect rect;
    std::string text;
    bool background = false;
};

class RecordingBackend : public engine::gui::GuiBackend {
public:
    engine::Rect area, view;
    bool alwaysVertical = false, alwaysHorizontal = false;
    int scrollViews = 0;
    std::vector<DrawnBox> boxes;
    // Where the scroll view moves to when the console asks for one, as if dragged; unset: where asked.
    bool moveTo = false;
    engine::Vector2 target;

    void box(const engine::Rect& position, std::string_view text, const engine::gui::GUIStyle& style) override {
        boxes.push_back({position, std::string(text), style.normalBackground != nullptr});
    }
    engine::Vector2 beginScrollView(const engine::Rect& position, engine::Vector2 scroll, const engine::Rect& viewRect,
                                    bool alwaysShowHorizontal, bool alwaysShowVertical) override {
        ++scrollViews;
        area = position;
        view = viewRect;
        alwaysHorizontal = alwaysShowHorizontal;
        alwaysVertical = alwaysShowVertical;
        return moveTo ? target : scroll;
    }
    void endScrollView() override {}
    void clear() {
        boxes.clear();
        scrollViews = 0;
    }
};

inline std::tm fixedTime() {
    std::tm t{};
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 7;
    return t;
}

class ConsoleFixture {
public:
    engine::Engine engine;
    RecordingBackend backend;
    Console* console = nullptr;

    explicit ConsoleFixture(int width = 1920, int height = 1080) {
        engine.application().productName = "Racer";
        engine.application().version = "0.1.0";
        engine.application().screenWidth = width;
        engine.application().screenHeight = height;
        engine.extension<engine::gui::Gui>().setBackend(&backend);
        // Made before the console listens: a font it could not read would be a log line.
        (void)engine.extension<engine::Fonts>();
        console = &engine.createObject("Console").addComponent<Console>();
        console->localTime = fixedTime;
        engine.step(1.0f / 60);
    }
    // One GUI pass, as the window's renderer makes it.
    void draw() {
        backend.clear();
        console->onGUI();
    }
    const engine::Fonts& fonts() { return engine.extension<engine::Fonts>(); }
    // The console's box style as the skin gives it.
    engine::gui::GUIStyle style() {
        engine::gui::GUIStyle s = engine.extension<engine::gui::Gui>().skin.box;
        s.alignment = engine::TextAnchor::UpperLeft;
        s.richText = true;
        s.wordWrap = true;
        return s;
    }
    // The whole content text, built the straightforward way from the entries.
    std::string wholeText() {
        std::string text = "<size=" + std::to_string(console->GUIFontSize) + ">";
        if (console->ShowTitle) text += "Racer 0.1.0 LOG CONSOLE: \n";
        text += rebuiltLogText();
        return text + "</size>";
    }
    std::string rebuiltLogText() {
        std::string text;
        for (const auto& entry : console->entries()) text += "\n" + entry;
        return text;
    }
    float straightforwardBoxHeight() {
        const int h = engine.application().screenHeight / static_cast<int>(console->GUIHeight);
        return std::max(static_cast<float>(h),
                        style().calcHeight(fonts(), wholeText(), static_cast<float>(engine.application().screenWidth)));
    }
};

}  // namespace consoletest
