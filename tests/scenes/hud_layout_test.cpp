// The user interface of every screen on every window shape (16:9 at two sizes, 4:3, 800 x 600
// and portrait 720 x 1280), worked out from the layout as the renderer draws it, a frame after the
// window takes the shape: every shown element lies on the screen and inside its parent, and no two
// elements side by side overlap (a panel that holds another entirely is its backdrop), nor does a
// panel of the menus' canvas lie over the head-up display unless it covers the whole screen. The
// minimap's view counts as an element of the head-up display. Across all canvases, in pixels, no
// text is drawn over other text and no control over another control, unless a dialog or an opaque
// full-screen page between them hides the one below; and every text is at least kMinTextPixels
// high.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/nativeads/native_ads.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/axis_touch_button.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/modal.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_tree.hpp"
#include "race/vehicles/difficulty.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

using engine::Rect;

struct Shape {
    int width, height;
};
constexpr Shape kShapes[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {800, 600}, {720, 1280}};

// Font size in screen pixels below which a text is too small to read on a phone.
constexpr float kMinTextPixels = 16;

constexpr float kSlack = 0.5f;  // canvas units of rounding allowed at shared edges

bool inside(const Rect& inner, const Rect& outer) {
    return inner.xMin() >= outer.xMin() - kSlack && inner.yMin() >= outer.yMin() - kSlack &&
           inner.xMax() <= outer.xMax() + kSlack && inner.yMax() <= outer.yMax() + kSlack;
}
bool overlap(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() - kSlack && b.xMin() < a.xMax() - kSlack && a.yMin() < b.yMax() - kSlack &&
           b.yMin() < a.yMax() - kSlack;
}
std::string describe(const Rect& r) {
    return fmt::format("({:.0f}, {:.0f}, {:.0f} x {:.0f})", r.x, r.y, r.width, r.height);
}

struct Element {
    const engine::GameObject* object;
    std::string name;
    Rect rect;
    const engine::GameObject* layoutParent;  // the nearest ancestor with a rectangle (or the canvas)
    const engine::GameObject* canvas;
};

bool shows(const engine::GameObject& o) {
    auto* image = o.getComponent<engine::ui::Image>();
    auto* text = o.getComponent<engine::ui::Text>();
    return (image && image->isActiveAndEnabled()) || (text && text->isActiveAndEnabled() && !text->text().empty());
}

const engine::GameObject* layoutParentOf(const engine::GameObject& o) {
    for (const engine::Transform* t = o.transform().parent(); t; t = t->parent()) {
        const engine::GameObject& p = t->gameObject();
        if (p.getComponent<engine::ui::RectTransform>() || p.getComponent<engine::ui::Canvas>()) return &p;
    }
    return nullptr;
}

Rect inPixels(const Rect& r, float scale) { return {r.x * scale, r.y * scale, r.width * scale, r.height * scale}; }

// The part of a label's rectangle its text takes, by the label's alignment.
Rect glyphBox(const engine::ui::Text& t, const Rect& r) {
    const auto anchor = static_cast<int>(t.alignment);
    const float fx = static_cast<float>(anchor % 3) / 2, fy = 1 - static_cast<float>(anchor / 3) / 2;
    const float w = std::min(t.preferredWidth(), r.width), h = std::min(t.preferredHeight(), r.height);
    return {r.x + (r.width - w) * fx, r.y + (r.height - h) * fy, w, h};
}

bool isControl(const engine::GameObject& o) {
    return o.getComponent<engine::ui::Button>() || o.getComponent<engine::ui::AxisTouchButton>() ||
           o.getComponent<engine::ui::InputField>();
}

// Texts over texts and controls over controls, anywhere on the screen, in pixels.
std::vector<std::string> stackingFaults(engine::Engine& e) {
    const int w = e.application().screenWidth, h = e.application().screenHeight;
    struct Drawn {
        std::string name;
        Rect box;
        size_t order;
    };
    // A dim hides the texts below it; controls show through one as things to press, and only a
    // dialog or a page opaque enough to hide them (85 %) does.
    std::vector<Drawn> texts, controls, dims, covers;
    std::vector<std::string> faults;
    size_t order = 0;
    engine::ui::UiTree tree;
    tree.forEach(e, w, h, [&](const engine::ui::UiNode& node) {
        const engine::GameObject& o = node.object;
        ++order;
        if (!o.getComponent<engine::ui::RectTransform>()) return;
        const Rect screen = node.canvas.rect(w, h);
        auto* image = o.getComponent<engine::ui::Image>();
        const bool fullScreen = image && image->isActiveAndEnabled() && inside(screen, node.rect);
        const Drawn drawn{o.path(), inPixels(node.rect, node.scale), order};
        if (o.getComponent<engine::ui::Modal>() || (fullScreen && image->color.a >= 0.85f)) covers.push_back(drawn);
        if (o.getComponent<engine::ui::Modal>() || (fullScreen && image->color.a >= 0.5f)) dims.push_back(drawn);
        if (isControl(o)) controls.push_back({o.path(), inPixels(node.rect, node.scale), order});
        auto* t = o.getComponent<engine::ui::Text>();
        if (!t || !t->isActiveAndEnabled() || t->text().empty()) return;
        texts.push_back({o.path(), inPixels(glyphBox(*t, node.rect), node.scale), order});
        if (static_cast<float>(t->fontSize) * node.scale < kMinTextPixels)
            faults.push_back(fmt::format("{} \"{}\" is {:.1f} px high", o.path(), t->text(),
                                         static_cast<float>(t->fontSize) * node.scale));
    });
    const auto hidden = [](const std::vector<Drawn>& by, const Drawn& below, const Drawn& above) {
        for (const Drawn& c : by)
            if (c.order > below.order && c.order <= above.order && inside(below.box, c.box)) return true;
        return false;
    };
    for (const auto& [list, by] : {std::pair{&texts, &dims}, std::pair{&controls, &covers}})
        for (size_t i = 0; i < list->size(); ++i)
            for (size_t j = i + 1; j < list->size(); ++j) {
                const Drawn &a = (*list)[i], &b = (*list)[j];
                if (overlap(a.box, b.box) && !hidden(*by, a, b))
                    faults.push_back(a.name + " " + describe(a.box) + " is under " + b.name + " " + describe(b.box));
            }
    return faults;
}

// What is wrong with the shown layout of `e`'s screen.
std::vector<std::string> layoutFaults(engine::Engine& e) {
    const int w = e.application().screenWidth, h = e.application().screenHeight;
    std::vector<Element> elements;
    std::vector<std::pair<const engine::GameObject*, Rect>> boxes;  // every laid-out object's rectangle
    engine::ui::UiTree tree;
    tree.forEach(e, w, h, [&](const engine::ui::UiNode& node) {
        boxes.push_back({&node.object, node.rect});
        if (!node.object.getComponent<engine::ui::RectTransform>() || !shows(node.object)) return;
        elements.push_back(
            {&node.object, node.object.path(), node.rect, layoutParentOf(node.object), &node.canvas.gameObject()});
    });
    std::vector<std::string> faults;
    const auto rectOf = [&](const engine::GameObject* o) {
        for (const auto& [obj, r] : boxes)
            if (obj == o) return r;
        return Rect{};
    };
    // The minimap's view is drawn under the head-up display, as one of its elements.
    if (const engine::GameObject* hud = e.find("HUD"); hud && hud->activeInHierarchy())
        if (const engine::GameObject* map = e.find("MinimapCam"); map && map->activeInHierarchy()) {
            const Rect screen = hud->getComponent<engine::ui::Canvas>()->rect(w, h);
            const Rect v = map->getComponent<engine::Camera>()->rect;
            elements.push_back(
                {map,
                 "MinimapCam (view)",
                 {v.x * screen.width, v.y * screen.height, v.width * screen.width, v.height * screen.height},
                 hud,
                 hud});
        }
    for (const Element& el : elements) {
        // A label's text stays inside its rectangle.
        if (auto* t = el.object->getComponent<engine::ui::Text>(); t && t->isActiveAndEnabled() && !t->text().empty()) {
            if (t->preferredWidth() > el.rect.width + kSlack || t->preferredHeight() > el.rect.height + kSlack)
                faults.push_back(fmt::format("{} \"{}\" needs {:.0f} x {:.0f}, has {}", el.name, t->text(),
                                             t->preferredWidth(), t->preferredHeight(), describe(el.rect)));
        }
        const Rect screen = rectOf(el.canvas);
        if (!inside(el.rect, screen)) faults.push_back(el.name + " is off the screen: " + describe(el.rect));
        else if (el.layoutParent && !inside(el.rect, rectOf(el.layoutParent)))
            faults.push_back(el.name + " sticks out of " + el.layoutParent->path() + ": " + describe(el.rect) + " in " +
                             describe(rectOf(el.layoutParent)));
    }
    const auto order = [](const engine::GameObject* canvas) {
        return canvas->getComponent<engine::ui::Canvas>()->sortingOrder;
    };
    // Canvases that hold a shown full-screen panel: what they draw is over all that lies below.
    std::vector<const engine::GameObject*> covered;
    for (const Element& el : elements)
        if (inside(rectOf(el.canvas), el.rect)) covered.push_back(el.canvas);
    for (size_t i = 0; i < elements.size(); ++i)
        for (size_t j = i + 1; j < elements.size(); ++j) {
            const Element &a = elements[i], &b = elements[j];
            if (!overlap(a.rect, b.rect)) continue;
            // A panel of one canvas over another canvas's elements hides them, unless it is a
            // full-screen backdrop (a menu or a dialog) meant to.
            const bool topLevel = a.layoutParent == a.canvas && b.layoutParent == b.canvas;
            if (a.canvas != b.canvas) {
                const engine::GameObject* upper = order(a.canvas) > order(b.canvas) ? a.canvas : b.canvas;
                const bool backdrop = inside(rectOf(a.canvas), a.rect) || inside(rectOf(b.canvas), b.rect) ||
                                      std::find(covered.begin(), covered.end(), upper) != covered.end();
                if (topLevel && !backdrop)
                    faults.push_back(a.name + " " + describe(a.rect) + " lies over " + b.name + " " + describe(b.rect));
                continue;
            }
            if (a.layoutParent != b.layoutParent) continue;
            if (inside(a.rect, b.rect) || inside(b.rect, a.rect)) continue;  // a backdrop and what lies on it
            faults.push_back(a.name + " " + describe(a.rect) + " overlaps " + b.name + " " + describe(b.rect));
        }
    for (std::string& fault : stackingFaults(e)) faults.push_back(std::move(fault));
    return faults;
}

class HudLayout : public racetest::RaceSceneTest {
protected:
    void check(const std::string& what) {
        for (const Shape& s : kShapes) {
            e().application().screenWidth = s.width;
            e().application().screenHeight = s.height;
            frames(1);
            for (const std::string& fault : layoutFaults(e()))
                ADD_FAILURE() << s.width << " x " << s.height << ", " << what << ": " << fault;
        }
        e().application().screenWidth = 1280;
        e().application().screenHeight = 720;
        frames(1);
    }
    void expectShown(const std::vector<std::string>& paths) {
        for (const auto& p : paths) EXPECT_TRUE(visible(p)) << p;
    }
};

TEST_F(HudLayout, NameEntryAndModeSelection) {
    load("NameEntry");
    frames(2);
    expectShown({"Canvas/Backdrop/NameEntry/NameField", "Canvas/Backdrop/NameEntry/SaveButton"});
    check("name entry");
    engine::typeIntoObject(e(), object("Canvas/Backdrop/NameEntry/NameField"), "Kim");
    click("Canvas/Backdrop/NameEntry/SaveButton");
    frames(2);
    expectShown({"Canvas/Backdrop/NameStored/NextButton"});
    check("stored name");

    load("ModeSelection");
    frames(2);
    check("mode selection");
    click("Canvas/Backdrop/SettingsButton");
    frames(1);
    expectShown({"Canvas/SettingsPanel/Card/BackButton", "Canvas/SettingsPanel/Card/Controls"});
    check("settings");
    // The longest values: a level set for this run beside the stored one, and the game's own limit
    // of ad tracking.
    difficulty::overrideForRun(e(), difficulty::Level::Hard);
    engine::nativeads::Privacy limited;
    limited.limitAdTracking = true;
    ASSERT_EQ(engine::nativeads::client(e()).setPrivacy(limited), "");
    click("Canvas/SettingsPanel/Card/Difficulty/Down");
    click("Canvas/SettingsPanel/Card/Graphics/Up");
    click("Canvas/SettingsPanel/Card/PersonalisedAdsButton");
    click("Canvas/SettingsPanel/Card/PersonalisedAdsButton");
    frames(1);
    EXPECT_EQ(text("Canvas/SettingsPanel/Card/Difficulty/Value"), "Easy (Hard for this run)");
    check("settings with their longest values");
    click("Canvas/SettingsPanel/Card/BackButton");
    frames(1);
    click("Canvas/Backdrop/QuitButton");
    frames(1);
    expectShown({"Canvas/QuitPanel/Card/YesButton"});
    check("quit confirmation");
}

class HudLayoutOfRace : public HudLayout, public ::testing::WithParamInterface<const char*> {};

TEST_P(HudLayoutOfRace, EveryStateOfTheRace) {
    const std::string scene = GetParam();
    load(scene);
    runUntil(1);
    expectShown({"HUD/CountDown"});
    check("countdown");
    startRace();
    frames(2);
    expectShown({"HUD/GoSign", "HUD/Speedometer", "HUD/LapTimer", "HUD/LapPanel", "HUD/ViewButton"});
    if (scene != "timeChallenge") expectShown({"HUD/PositionPanel"});
    // Text is measured (so the labels' fit is checked too).
    EXPECT_GT(object("HUD/Title").getComponent<engine::ui::Text>()->preferredWidth(), 100);
    check("start");
    click("HUD/PauseButton");
    frames(1);
    expectShown({"Menus/PausePanel/ResumeButton"});
    check("paused");
    click("Menus/PausePanel/MenuButton");
    frames(1);
    expectShown({"Menus/ConfirmationPanel/YesButton"});
    check("leave confirmation");
    click("Menus/ConfirmationPanel/NoButton");
    click("HUD/PauseButton");
    click("Menus/PausePanel/SettingsButton");
    frames(1);
    expectShown({"Menus/SettingsPanel/Card/BackButton"});
    check("settings over the pause panel");
    click("Menus/SettingsPanel/Card/BackButton");
    click("Menus/PausePanel/LogPageButton");
    check("log page");
    click("LogPage/Page/SearchButton");
    check("log page with its search page");
    click("LogPage/Page/CloseButton");
    click("Menus/PausePanel/ResumeButton");
    runUntil(racetest::kStartTime + 2);  // the start signal has gone
    object("Menus/RaceEndedPanel").setActive(true);
    frames(1);
    check("results");
    click("Menus/RaceEndedPanel/ReturnButton");
    frames(1);
    expectShown({"Menus/ConfirmationPanelRestart/YesButton"});
    check("results with the return confirmation");
}

INSTANTIATE_TEST_SUITE_P(Scenes, HudLayoutOfRace,
                         ::testing::Values("timeChallenge", "bestTimeAttack", "bestTimeAttackNew"));

}  // namespace
