/*
 * Checks UI geometry from the bottom up: anchors to rectangles, the canvas scale, then text and
 * scrolling on top of them. Rectangles have their origin at the bottom left, and sizeDelta is
 * added to the span between the anchors, so it is the full size where the anchors meet and a
 * margin where they are apart. Most expected values are worked out by hand from a 1280 by 720
 * canvas, while text heights come from the font's own line height.
 */
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/text.hpp"

namespace {

using engine::Rect;
using engine::Vector2;
using engine::ui::RectTransform;

// One row of the table below: the arguments of anchoredRect and the rectangle they must give
// inside the fixed parent of InParent.
struct AnchorCase {
    const char* name;
    Vector2 anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
    Rect expected;
};

class AnchoredRect : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchoredRect, InParent) {
    const auto& c = GetParam();
    const Rect parent{100, 50, 400, 200};
    EXPECT_EQ(engine::ui::anchoredRect(parent, c.anchorMin, c.anchorMax, c.anchoredPosition, c.sizeDelta, c.pivot),
              c.expected);
}

// The parent is {100, 50, 400, 200}. For MovedFromCentre the anchors meet at (300, 150), the
// offset puts the pivot at (310, 130), and taking off half of 100 by 40 gives the corner (260,
// 110). For StretchedWithMargins the size is 400 - 20 by 200 - 10.
const AnchorCase kAnchors[] = {
    {"CentredFixedSize", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {0.5f, 0.5f}, {250, 130, 100, 40}},
    {"MovedFromCentre", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {100, 40}, {0.5f, 0.5f}, {260, 110, 100, 40}},
    {"StretchedWithMargins", {0, 0}, {1, 1}, {0, 0}, {-20, -10}, {0.5f, 0.5f}, {110, 55, 380, 190}},
    // A top-anchored block with its pivot at its top edge: y grows upward, so lower is negative.
    {"TopStretchPivotTop", {0, 1}, {1, 1}, {0, -30}, {0, 60}, {0.5f, 1}, {100, 160, 400, 60}},
    {"BottomLeftCorner", {0, 0}, {0, 0}, {5, 5}, {20, 20}, {0, 0}, {105, 55, 20, 20}},
};

// The row's name becomes part of the test's name, so GoogleTest needs it unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layout, AnchoredRect, ::testing::ValuesIn(kAnchors),
                         [](const auto& instance) { return std::string(instance.param.name); });

// An engine with a canvas on a 1280 by 720 screen, where the default scale is 1 and canvas units
// equal pixels. The engine is declared first because the canvas reference is initialised from it.
struct UiScene {
    engine::Engine e;
    engine::GameObject& canvas = e.createObject("Canvas");
    UiScene() {
        e.application().screenWidth = 1280;
        e.application().screenHeight = 720;
        canvas.addComponent<engine::ui::Canvas>();
    }
    // Without a parent the new object goes directly under the canvas.
    RectTransform& child(const char* name, engine::GameObject* parent = nullptr) {
        auto& o = e.createObject(name, parent ? parent : &canvas);
        return o.addComponent<RectTransform>();
    }
};

TEST(Canvas, ScalesWithTheScreen) {
    engine::Engine e;
    auto& c = e.createObject("Canvas").addComponent<engine::ui::Canvas>();
    EXPECT_FLOAT_EQ(c.scaleFactor(1280, 720), 1);
    EXPECT_FLOAT_EQ(c.scaleFactor(2560, 1440), 2);
    // At 1 the height alone decides: 1440 / 720 = 2, though the width ratio is 1.5. The canvas is
    // then 1920 / 2 = 960 units wide.
    c.matchWidthOrHeight = 1;
    EXPECT_FLOAT_EQ(c.scaleFactor(1920, 1440), 2);
    EXPECT_EQ(c.rect(1920, 1440), (Rect{0, 0, 960, 720}));
}

TEST(Canvas, ExpandKeepsTheReferenceLayoutWholeOnEveryShape) {
    engine::Engine e;
    auto& c = e.createObject("Canvas").addComponent<engine::ui::Canvas>();
    // Expand takes the smaller of the two ratios, so the canvas never gets smaller than 1280 by
    // 720 units. At 800 by 600 these are 0.625 and about 0.83, and 600 / 0.625 gives the height of
    // 960.
    c.screenMatchMode = engine::ui::ScreenMatchMode::Expand;
    EXPECT_FLOAT_EQ(c.scaleFactor(1280, 720), 1);
    EXPECT_FLOAT_EQ(c.scaleFactor(800, 600), 0.625f);  // the width limits
    EXPECT_EQ(c.rect(800, 600), (Rect{0, 0, 1280, 960}));
    EXPECT_FLOAT_EQ(c.scaleFactor(720, 1280), 0.5625f);  // upright: the width limits
    EXPECT_FLOAT_EQ(c.scaleFactor(2560, 720), 1);        // very wide: the height limits
    EXPECT_EQ(c.rect(2560, 720), (Rect{0, 0, 2560, 720}));
}

TEST(RectTransform, NestedRectanglesAndPivotRect) {
    UiScene s;
    auto& panel = s.child("Panel");
    panel.anchorMin = {0, 0};
    panel.anchorMax = {1, 1};
    panel.sizeDelta = {-80, -40};
    auto& button = s.child("Button", &panel.gameObject());
    button.anchorMin = button.anchorMax = {1, 0};
    button.pivot = {1, 0};
    button.sizeDelta = {200, 50};
    // The margins of 80 and 40 are shared by both sides, as the pivot is central. The panel's
    // bottom right corner is thus (1240, 20), and the button, hung there by its own bottom right
    // corner, starts at 1240 - 200 = 1040.
    EXPECT_EQ(panel.canvasRect(), (Rect{40, 20, 1200, 680}));
    EXPECT_EQ(button.canvasRect(), (Rect{1040, 20, 200, 50}));
    // rect() is measured from the button's own pivot, so its place on the canvas does not matter
    // here.
    EXPECT_EQ(button.rect(), (Rect{-200, 0, 200, 50}));
}

TEST(Text, LabelGrowsWithItsText) {
    UiScene s;
    auto& content = s.child("Content");
    content.anchorMin = {0, 1};
    content.anchorMax = {1, 1};
    content.pivot = {0.5f, 1};
    content.sizeDelta = {0, 0};
    auto& block = s.child("Block", &content.gameObject());
    // Both vertical anchors are 1, which makes sizeDelta.y the block's height itself; the checks
    // below rely on that.
    block.anchorMin = {0, 1};
    block.anchorMax = {1, 1};
    block.pivot = {0.5f, 1};
    block.sizeDelta = {-20, 0};
    auto& label = block.gameObject().addComponent<engine::ui::Text>();
    label.fontSize = 20;
    label.fitHeightToText = true;
    const float line = s.e.extension<engine::Fonts>().get(engine::FontStyle::Regular).lineHeight(20);

    // The height is written within setText: no frame runs before it is read.
    label.setText("one\ntwo\nthree");
    EXPECT_FLOAT_EQ(block.sizeDelta.y, 3 * line);
    EXPECT_FLOAT_EQ(label.preferredHeight(), 3 * line);
    // The size tag overrides the label's fontSize of 20, and the block must shrink as well as
    // grow.
    label.setText("<size=40>big</size>");
    EXPECT_FLOAT_EQ(block.sizeDelta.y, s.e.extension<engine::Fonts>().get(engine::FontStyle::Regular).lineHeight(40));
    label.setText("");
    EXPECT_FLOAT_EQ(block.sizeDelta.y, 0);
}

TEST(Text, WrapsAtTheRectangleWidth) {
    UiScene s;
    auto& rt = s.child("Label");
    auto& label = rt.gameObject().addComponent<engine::ui::Text>();
    label.fontSize = 20;
    label.setText("word word word word word word word word");
    // Wide enough for all words on one line, which gives the height and width that the next steps
    // are measured against.
    rt.sizeDelta = {10000, 30};
    const float oneLine = label.preferredHeight();
    // A third of the one-line width needs three lines at least, more if the breaks between words
    // leave room unused.
    rt.sizeDelta = {label.preferredWidth() / 3, 30};
    EXPECT_GE(label.preferredHeight(), 3 * oneLine);
    label.wrap = false;
    EXPECT_FLOAT_EQ(label.preferredHeight(), oneLine);
}

TEST(Text, LaysOutAgainOnlyWhenItsTextOrSettingsChange) {
    UiScene s;
    auto& rt = s.child("Label");
    rt.sizeDelta = {300, 40};
    auto& label = rt.gameObject().addComponent<engine::ui::Text>();
    const engine::Fonts& fonts = s.e.extension<engine::Fonts>();
    label.setText("<color=red>lap</color> 1");
    // Counted from here, so layouts made while setting up do not matter.
    const std::size_t first = label.layoutCount();
    const engine::TextLayout& layout = label.layout(fonts, 300);
    const float width = layout.width();
    ASSERT_GT(width, 0);
    // Drawn and measured frame after frame, the same label is laid out once.
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_FLOAT_EQ(label.layout(fonts, 300).width(), width);
        EXPECT_FLOAT_EQ(label.preferredWidth(), width);
    }
    EXPECT_EQ(label.layoutCount(), first + 1);
    // Setting the same text again is not a change and must keep the finished layout.
    label.setText("<color=red>lap</color> 1");
    EXPECT_EQ(label.layout(fonts, 300).width(), width);
    EXPECT_EQ(label.layoutCount(), first + 1);
    // Each change is seen: the text, a setting, the width.
    label.setText("<color=red>lap</color> 2 of 3");
    EXPECT_GT(label.layout(fonts, 300).width(), width);
    EXPECT_EQ(label.layoutCount(), first + 2);
    // Colour is stored in the runs, so changing it costs a layout too. The last run lies outside
    // the tag and takes the label's colour.
    label.color = engine::Color{0, 1, 0, 1};
    EXPECT_EQ(label.layout(fonts, 300).runs().back().color, (engine::Color{0, 1, 0, 1}));
    label.fontSize = 48;
    const float big = label.layout(fonts, 300).height();
    label.fontSize = 24;
    EXPECT_LT(label.layout(fonts, 300).height(), big);
    // Three more since the text changed: the colour, size 48 and size 24.
    EXPECT_EQ(label.layoutCount(), first + 5);
    label.layout(fonts, 20);
    EXPECT_EQ(label.layoutCount(), first + 6);
    EXPECT_GT(label.layout(fonts, 20).lines().size(), 1u);
}

TEST(ScrollRect, ContentMovesOnlyAsFarAsItReaches) {
    UiScene s;
    auto& view = s.child("View");
    view.sizeDelta = {300, 200};
    auto& scroll = view.gameObject().addComponent<engine::ui::ScrollRect>();
    auto& content = s.child("Content", &view.gameObject());
    content.anchorMin = {0, 1};
    content.anchorMax = {1, 1};
    content.pivot = {0.5f, 1};
    content.sizeDelta = {0, 500};
    // Content 500 high in a view of 200 can travel 300. It hangs from the top edge, so y = 0 shows
    // its start and a growing y moves it up. From 120, a step of 1000 therefore stops at 300.
    scroll.content = &content;

    scroll.scroll({0, -50});  // already at the top
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, 0);
    scroll.scroll({0, 120});
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, 120);
    scroll.scroll({0, 1000});
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, 300);
    scroll.scroll({40, 0});  // not horizontal
    EXPECT_FLOAT_EQ(content.anchoredPosition.x, 0);
}

}  // namespace
