/*
 * Checks that drawing calls on an engine's Gui extension reach the backend set on that engine and
 * no other, and that a style measures wrapped text with its padding. RecordingBackend turns each
 * call into a string, so the order of calls is compared along with their text. The measuring tests
 * set no backend, because the skin and the fonts of a new engine are enough.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/ui/gui.hpp"

namespace {

class RecordingBackend : public engine::gui::GuiBackend {
public:
    std::vector<std::string> calls;
    void box(const engine::Rect& r, std::string_view text, const engine::gui::GUIStyle&) override {
        calls.push_back("box " + std::to_string(static_cast<int>(r.height)) + " " + std::string(text));
    }
    engine::Vector2 beginScrollView(const engine::Rect&, engine::Vector2 scroll, const engine::Rect&, bool,
                                    bool) override {
        calls.push_back("begin");
        // The added 10 shows whose answer came back: a scroll of 5 returns as 15 through this
        // backend, and unchanged when none is set.
        return {scroll.x, scroll.y + 10};
    }
    void endScrollView() override { calls.push_back("end"); }
};

TEST(Gui, WithoutABackendNothingIsDrawnAndScrollingStands) {
    engine::Engine e;
    auto& gui = e.extension<engine::gui::Gui>();
    const engine::Vector2 scroll{0, 42};
    EXPECT_EQ(gui.beginScrollView({0, 0, 100, 100}, scroll, {0, 0, 0, 500}, false, true), scroll);
    gui.box({0, 0, 10, 10}, "x");
    gui.endScrollView();
}

TEST(Gui, CallsGoToTheBackendOfTheirOwnEngine) {
    engine::Engine first, second;
    RecordingBackend backend, other;
    first.extension<engine::gui::Gui>().setBackend(&backend);
    second.extension<engine::gui::Gui>().setBackend(&other);
    auto& gui = first.extension<engine::gui::Gui>();
    const auto scroll = gui.beginScrollView({10, 540, 1900, 530}, {0, 5}, {0, 0, 0, 800}, false, true);
    gui.box({0, 0, 1920, 800}, "log");
    gui.endScrollView();
    gui.setBackend(nullptr);
    // With the backend cleared this call is dropped, so "after" must be missing from the recorded
    // list.
    gui.box({0, 0, 10, 10}, "after");
    EXPECT_EQ(scroll, (engine::Vector2{0, 15}));
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"begin", "box 800 log", "end"}));
    EXPECT_TRUE(other.calls.empty());
}

TEST(Gui, CalcHeightWrapsRichTextInsideThePadding) {
    engine::Engine e;
    engine::gui::GUIStyle style = e.extension<engine::gui::Gui>().skin.box;
    style.richText = true;
    style.wordWrap = true;
    style.padding = {4, 4, 3, 5};
    const engine::Fonts& fonts = e.extension<engine::Fonts>();
    const float line = fonts.get(engine::FontStyle::Regular).lineHeight(15);
    // The tag is followed by a line break, so the text has three lines, the first of them empty.
    // The 8 is the vertical padding, which remains even for empty text.
    EXPECT_FLOAT_EQ(style.calcHeight(fonts, "<size=15>\none\ntwo</size>", 1000), 3 * line + 8);
    const float narrow = style.calcHeight(fonts, "<size=15>many words that will not fit on one line</size>", 80);
    EXPECT_GT(narrow, 3 * line + 8);
    EXPECT_FLOAT_EQ(style.calcHeight(fonts, "", 100), 8);
}

TEST(Gui, DefaultBoxHasABackgroundAndCentredText) {
    engine::Engine e;
    const auto& box = e.extension<engine::gui::Gui>().skin.box;
    ASSERT_TRUE(box.normalBackground);
    EXPECT_EQ(box.alignment, engine::TextAnchor::UpperCenter);
    EXPECT_FALSE(box.wordWrap);
}

}  // namespace
