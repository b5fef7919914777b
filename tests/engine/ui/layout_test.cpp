/*
 * Checks the layout arithmetic from single rectangles up to whole canvases, flows, labels and
 * scrolled content. Most tests build a LayoutScene, set anchors and sizes in canvas units, and
 * compare the resulting rectangles with numbers worked out by hand. The canvas turns the screen
 * size in pixels into units through its scale factor, so a test that changes the screen must run
 * the layout component again before reading positions. Labels are measured against line heights
 * taken from the engine's own fonts, which keeps those expectations independent of the font's
 * metrics.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/reflow.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/text.hpp"

namespace {

using engine::Rect;
using engine::Vector2;
using engine::ui::RectTransform;

// One row of the table: the inputs of anchoredRect and the rectangle expected inside the fixed
// parent. The name becomes part of the test's name, so it must be unique and made of letters and
// digits.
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

// MovedFromCentre, worked through: the parent's middle is (300, 150), the position moves it to
// (310, 130), and half of 100 x 40 taken off gives the corner (260, 110). With stretched anchors
// the size is added to the parent's instead, so -20 turns a width of 400 into 380.
const AnchorCase kAnchors[] = {
    {"CentredFixedSize", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {0.5f, 0.5f}, {250, 130, 100, 40}},
    {"MovedFromCentre", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {100, 40}, {0.5f, 0.5f}, {260, 110, 100, 40}},
    {"StretchedWithMargins", {0, 0}, {1, 1}, {0, 0}, {-20, -10}, {0.5f, 0.5f}, {110, 55, 380, 190}},
    // A top-anchored block with its pivot at its top edge: y grows upward, so lower is negative.
    {"TopStretchPivotTop", {0, 1}, {1, 1}, {0, -30}, {0, 60}, {0.5f, 1}, {100, 160, 400, 60}},
    {"BottomLeftCorner", {0, 0}, {0, 0}, {5, 5}, {20, 20}, {0, 0}, {105, 55, 20, 20}},
};

INSTANTIATE_TEST_SUITE_P(Layout, AnchoredRect, ::testing::ValuesIn(kAnchors),
                         [](const auto& instance) { return std::string(instance.param.name); });

// An engine with a 1280 x 720 screen and one canvas. The engine must be declared before the
// canvas, since members are initialised in order and the canvas object is created from it.
struct LayoutScene {
    engine::Engine e;
    engine::GameObject& canvas = e.createObject("Canvas");
    LayoutScene() {
        e.application().screenWidth = 1280;
        e.application().screenHeight = 720;
        canvas.addComponent<engine::ui::Canvas>();
    }
    // Without a parent the new object goes directly under the canvas, so its anchors refer to the
    // canvas rectangle.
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
    // At 1 the height alone decides: 1440 / 720 is 2, where the width would give 1.5. Dividing the
    // screen by 2 leaves the 960 x 720 units checked below.
    c.matchWidthOrHeight = 1;
    EXPECT_FLOAT_EQ(c.scaleFactor(1920, 1440), 2);
    EXPECT_EQ(c.rect(1920, 1440), (Rect{0, 0, 960, 720}));
}

TEST(Canvas, ExpandKeepsTheReferenceLayoutWholeOnEveryShape) {
    engine::Engine e;
    auto& c = e.createObject("Canvas").addComponent<engine::ui::Canvas>();
    c.screenMatchMode = engine::ui::ScreenMatchMode::Expand;
    EXPECT_FLOAT_EQ(c.scaleFactor(1280, 720), 1);
    EXPECT_FLOAT_EQ(c.scaleFactor(800, 600), 0.625f);  // the width limits
    // The smaller ratio wins, 800 / 1280 = 0.625 against 600 / 720. Divided by it, the screen is
    // 1280 x 960 units, so the spare room appears as extra height and nothing of the 1280 x 720
    // layout is cut off.
    EXPECT_EQ(c.rect(800, 600), (Rect{0, 0, 1280, 960}));
    EXPECT_FLOAT_EQ(c.scaleFactor(720, 1280), 0.5625f);  // upright: the width limits
    EXPECT_FLOAT_EQ(c.scaleFactor(2560, 720), 1);        // very wide: the height limits
    EXPECT_EQ(c.rect(2560, 720), (Rect{0, 0, 2560, 720}));
}

// The scale is the shorter side divided by 720, whichever way the screen is turned. For 800 x 600
// that is 600 / 720, which makes the long side 960 units.
TEST(Canvas, ShortSideKeepsPixelSizesAndTakesTheScreensShape) {
    engine::Engine e;
    auto& c = e.createObject("Canvas").addComponent<engine::ui::Canvas>();
    c.screenMatchMode = engine::ui::ScreenMatchMode::ShortSide;
    struct Case {
        int width, height;
        float scale;
        Rect rect;
    };
    const Case cases[] = {
        {1280, 720, 1, {0, 0, 1280, 720}},          {1920, 1080, 1.5f, {0, 0, 1280, 720}},
        {800, 600, 600.0f / 720, {0, 0, 960, 720}}, {720, 1280, 1, {0, 0, 720, 1280}},
        {1080, 1920, 1.5f, {0, 0, 720, 1280}},
    };
    for (const Case& k : cases) {
        EXPECT_FLOAT_EQ(c.scaleFactor(k.width, k.height), k.scale) << k.width << " x " << k.height;
        const Rect r = c.rect(k.width, k.height);
        // Dividing by a scale such as 600 / 720 is not exact in floating point, hence a tolerance
        // here.
        EXPECT_NEAR(r.width, k.rect.width, 1e-3f) << k.width << " x " << k.height;
        EXPECT_NEAR(r.height, k.rect.height, 1e-3f) << k.width << " x " << k.height;
    }
}

// Three cells of 300 x 100 with 20 between them, each a button with a caption 70 below its centre.
struct Flow {
    LayoutScene s;
    // Built from the scene's canvas, so it has to stay declared after the scene.
    engine::ui::FlowLayout& flow = s.canvas.addComponent<engine::ui::FlowLayout>();
    std::vector<RectTransform*> buttons, captions;
    explicit Flow(int cells) {
        s.canvas.getComponent<engine::ui::Canvas>()->screenMatchMode = engine::ui::ScreenMatchMode::ShortSide;
        flow.cellSize = {300, 100};
        flow.spacing = {20, 20};
        for (int i = 0; i < cells; ++i) {
            buttons.push_back(&s.child("Button"));
            captions.push_back(&s.child("Caption"));
            // Each part is stored with its offset from the centre of the cell: the button sits 10
            // above it and the caption 70 below, which keeps them 80 apart wherever the cell
            // lands.
            flow.cells.push_back({{buttons.back(), {0, 10}}, {captions.back(), {0, -70}}});
        }
    }
    // Sets the screen size, arranges all cells for it and returns the position of one button. The
    // captions move in the same pass, so a caption read afterwards belongs to the latest call.
    Vector2 at(int width, int height, size_t cell) {
        s.e.application().screenWidth = width;
        s.e.application().screenHeight = height;
        flow.arrange();
        return buttons[cell]->anchoredPosition;
    }
};

TEST(FlowLayout, RowsThatFitTheWidthAndAColumnOnAnUprightCanvas) {
    Flow f(3);
    // 1280 x 720: one row of three, centred; the caption keeps its place under its button.
    EXPECT_EQ(f.at(1280, 720, 0), (Vector2{-320, 10}));
    // The row is 3 * 300 + 2 * 20 = 940 wide, which puts the cell centres at -320, 0 and 320. The
    // 10 is the button's own offset.
    EXPECT_EQ(f.at(1280, 720, 2), (Vector2{320, 10}));
    EXPECT_EQ(f.captions[2]->anchoredPosition, (Vector2{320, -70}));
    // 800 x 600 is 960 units wide, exactly three cells and two gaps: still one row.
    EXPECT_EQ(f.at(800, 600, 2), (Vector2{320, 10}));
    // Narrower than three (939 units): two, and the third centred on a line of its own.
    EXPECT_EQ(f.at(939 * 600 / 720, 600, 0).y, 70);
    // Integer division gives 782 pixels, about 938 units, just short of the 940 needed. Two cells
    // take 620, so their centres are at -160 and 160; the two rows are centred at 60 and -60.
    EXPECT_EQ(f.at(939 * 600 / 720, 600, 0).x, -160);
    EXPECT_EQ(f.at(939 * 600 / 720, 600, 2), (Vector2{0, -50}));
    // Upright: one column, though two cells would fit across 720 units.
    EXPECT_EQ(f.at(720, 1280, 0), (Vector2{0, 130}));
    // Three rows take 3 * 100 + 2 * 20 = 340, with centres at 120, 0 and -120, again plus 10 for
    // the button.
    EXPECT_EQ(f.at(720, 1280, 2), (Vector2{0, -110}));
    // The positions above are offsets from the middle of the canvas, which holds only with the
    // anchors there.
    EXPECT_EQ(f.buttons[1]->anchorMin, (Vector2{0.5f, 0.5f}));
}

TEST(FlowLayout, InsetsShiftTheBlockAndHiddenCellsGiveUpTheirPlace) {
    Flow f(3);
    f.flow.insetTop = 100;
    f.flow.insetBottom = 40;
    // The block is centred in the space between the insets, so it moves down by (100 - 40) / 2 =
    // 30, and the button's offset of 10 brings it to -20.
    EXPECT_EQ(f.at(1280, 720, 1), (Vector2{0, -20}));
    f.buttons[1]->gameObject().setActive(false);
    // A cell is left out once both of its parts are inactive. Two cells remain, 620 wide together,
    // so the outer ones close up to -160 and 160.
    f.captions[1]->gameObject().setActive(false);
    EXPECT_EQ(f.at(1280, 720, 0), (Vector2{-160, -20}));
    EXPECT_EQ(f.at(1280, 720, 2), (Vector2{160, -20}));
    // A cell with one part still shown keeps its place.
    f.captions[1]->gameObject().setActive(true);
    EXPECT_EQ(f.at(1280, 720, 2), (Vector2{320, -20}));
}

TEST(NarrowPlacement, TheNarrowPlaceBelowItsWidthTheWideOneFromIt) {
    LayoutScene s;
    s.canvas.getComponent<engine::ui::Canvas>()->screenMatchMode = engine::ui::ScreenMatchMode::ShortSide;
    auto& rect = s.child("Panel");
    auto& place = rect.gameObject().addComponent<engine::ui::NarrowPlacement>();
    // The limit is compared with the canvas width in units, not with pixels: a screen 800 pixels
    // wide counts as 960 here.
    place.belowWidth = 960;
    // The wide place is a 300 x 80 block at the top left corner, 16 in from both edges. The narrow
    // one stretches over the whole parent, so its zero size means no margin.
    place.wide = {{0, 1}, {0, 1}, {0, 1}, {16, -16}, {300, 80}};
    place.narrow = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
    const auto widthAt = [&](int w, int h) {
        s.e.application().screenWidth = w;
        s.e.application().screenHeight = h;
        // The place is chosen when this runs, so it must follow the change of screen size.
        place.apply();
        return rect.canvasRect().width;
    };
    EXPECT_EQ(widthAt(1280, 720), 300);
    EXPECT_EQ(rect.anchoredPosition, (Vector2{16, -16}));
    EXPECT_EQ(widthAt(800, 600), 300);  // 960 units: not below
    EXPECT_EQ(widthAt(720, 1280), 720);
    EXPECT_EQ(rect.pivot, (Vector2{0.5f, 0.5f}));
}

TEST(RectTransform, NestedRectanglesAndPivotRect) {
    LayoutScene s;
    auto& panel = s.child("Panel");
    panel.anchorMin = {0, 0};
    panel.anchorMax = {1, 1};
    panel.sizeDelta = {-80, -40};
    auto& button = s.child("Button", &panel.gameObject());
    button.anchorMin = button.anchorMax = {1, 0};
    button.pivot = {1, 0};
    button.sizeDelta = {200, 50};
    // The panel is 1280 - 80 by 720 - 40, centred on the canvas, which leaves margins of 40 and
    // 20.
    EXPECT_EQ(panel.canvasRect(), (Rect{40, 20, 1200, 680}));
    // The panel's bottom right corner is (1240, 20) and the button's pivot is its own bottom
    // right, so it starts 200 further left, at 1040.
    EXPECT_EQ(button.canvasRect(), (Rect{1040, 20, 200, 50}));
    // This rectangle is measured from the button's own pivot, so it extends from -200 to 0
    // whatever the parent is.
    EXPECT_EQ(button.rect(), (Rect{-200, 0, 200, 50}));
}

TEST(Text, LabelGrowsWithItsText) {
    LayoutScene s;
    auto& content = s.child("Content");
    content.anchorMin = {0, 1};
    content.anchorMax = {1, 1};
    content.pivot = {0.5f, 1};
    content.sizeDelta = {0, 0};
    auto& block = s.child("Block", &content.gameObject());
    block.anchorMin = {0, 1};
    block.anchorMax = {1, 1};
    block.pivot = {0.5f, 1};
    block.sizeDelta = {-20, 0};
    auto& label = block.gameObject().addComponent<engine::ui::Text>();
    label.fontSize = 20;
    // Both vertical anchors are at the top edge, so sizeDelta.y is the height itself and can be
    // compared directly with line heights after each setText.
    label.fitHeightToText = true;
    const float line = s.e.extension<engine::Fonts>().get(engine::FontStyle::Regular).lineHeight(20);

    label.setText("one\ntwo\nthree");
    EXPECT_FLOAT_EQ(block.sizeDelta.y, 3 * line);
    EXPECT_FLOAT_EQ(label.preferredHeight(), 3 * line);
    label.setText("<size=40>big</size>");
    // The size in the tag replaces the label's 20, so the line is as high as one set at 40.
    EXPECT_FLOAT_EQ(block.sizeDelta.y, s.e.extension<engine::Fonts>().get(engine::FontStyle::Regular).lineHeight(40));
    label.setText("");
    EXPECT_FLOAT_EQ(block.sizeDelta.y, 0);
}

TEST(Text, WrapsAtTheRectangleWidth) {
    LayoutScene s;
    auto& rt = s.child("Label");
    auto& label = rt.gameObject().addComponent<engine::ui::Text>();
    label.fontSize = 20;
    label.setText("word word word word word word word word");
    rt.sizeDelta = {10000, 30};
    const float oneLine = label.preferredHeight();
    // The width is read while the rectangle is still wide enough for one line. A third of it needs
    // at least three lines, and perhaps more, since the text breaks between words.
    rt.sizeDelta = {label.preferredWidth() / 3, 30};
    EXPECT_GE(label.preferredHeight(), 3 * oneLine);
    label.wrap = false;
    EXPECT_FLOAT_EQ(label.preferredHeight(), oneLine);
}

TEST(Text, LaysOutAgainOnlyWhenItsTextOrSettingsChange) {
    LayoutScene s;
    auto& rt = s.child("Label");
    rt.sizeDelta = {300, 40};
    auto& label = rt.gameObject().addComponent<engine::ui::Text>();
    const engine::Fonts& fonts = s.e.extension<engine::Fonts>();
    label.setText("<color=red>lap</color> 1");
    // The baseline is taken after the first setText, so the later counts measure only what follows
    // it.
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
    // Setting the same text again must keep the stored layout, so the count stays where it was.
    label.setText("<color=red>lap</color> 1");
    EXPECT_EQ(label.layout(fonts, 300).width(), width);
    EXPECT_EQ(label.layoutCount(), first + 1);
    // Each change is seen: the text, a setting, the width.
    label.setText("<color=red>lap</color> 2 of 3");
    EXPECT_GT(label.layout(fonts, 300).width(), width);
    EXPECT_EQ(label.layoutCount(), first + 2);
    label.color = engine::Color{0, 1, 0, 1};
    // The last run lies after the closing tag, so it takes the label's colour rather than the red.
    EXPECT_EQ(label.layout(fonts, 300).runs().back().color, (engine::Color{0, 1, 0, 1}));
    label.fontSize = 48;
    const float big = label.layout(fonts, 300).height();
    label.fontSize = 24;
    EXPECT_LT(label.layout(fonts, 300).height(), big);
    // The five are the first layout, the new text, the colour and the two font sizes. Reading
    // between the two sizes matters, because layouts are made when asked for.
    EXPECT_EQ(label.layoutCount(), first + 5);
    label.layout(fonts, 20);
    EXPECT_EQ(label.layoutCount(), first + 6);
    EXPECT_GT(label.layout(fonts, 20).lines().size(), 1u);
}

TEST(ScrollRect, ContentMovesOnlyAsFarAsItReaches) {
    LayoutScene s;
    auto& view = s.child("View");
    view.sizeDelta = {300, 200};
    auto& scroll = view.gameObject().addComponent<engine::ui::ScrollRect>();
    auto& content = s.child("Content", &view.gameObject());
    content.anchorMin = {0, 1};
    content.anchorMax = {1, 1};
    content.pivot = {0.5f, 1};
    // Content of 500 in a view of 200 can move 500 - 200 = 300 at most. With anchors and pivot at
    // the top, anchoredPosition.y is the distance scrolled, from 0 to 300.
    content.sizeDelta = {0, 500};
    scroll.content = &content;

    scroll.scroll({0, -50});  // already at the top
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, 0);
    scroll.scroll({0, 120});
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, 120);
    // From 120 this would reach 1120, so it stops at the limit of 300.
    scroll.scroll({0, 1000});
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, 300);
    scroll.scroll({40, 0});  // not horizontal
    EXPECT_FLOAT_EQ(content.anchoredPosition.x, 0);
}

}  // namespace
