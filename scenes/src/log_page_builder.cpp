// The on-screen log page: a surviving object over every scene, hidden until a button opens it.
// Its scroll view holds the text blocks (block 0 is the template, anchored at the content's top,
// its height following its text); the search page finds entries and lists an entry's bytes.

#include "devtools/logpage/game_log_core.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "scenes/scenes.hpp"
#include "scenes/ui_builder.hpp"

namespace scenes {

namespace {

constexpr const char* kLogPage = "LogPage";
constexpr engine::Color kPageColor{0.04f, 0.05f, 0.08f, 0.94f};
constexpr engine::Color kViewColor{0, 0, 0, 0.5f};
constexpr engine::Color kSearchColor{0.12f, 0.16f, 0.25f, 0.98f};

// A rectangle spanning the parent's width at its top, `height` high (0: set by its content).
engine::ui::RectTransform& topRow(engine::GameObject& obj, float inset) {
    auto& rect = obj.addComponent<engine::ui::RectTransform>();
    rect.anchorMin = {0, 1};
    rect.anchorMax = {1, 1};
    rect.pivot = {0.5f, 1};
    rect.anchoredPosition = {0, 0};
    rect.sizeDelta = {-inset, 0};
    return rect;
}

void setPageShown(engine::Engine& e, bool shown) {
    if (engine::GameObject* page = e.find(kLogPage))
        if (auto* canvas = page->getComponent<engine::ui::Canvas>()) canvas->setEnabled(shown);
}

}  // namespace

void placeLogPage(engine::Engine& e) {
    if (e.find(kLogPage)) return;  // the page of an earlier scene is still there
    auto& root = ui::canvas(e, kLogPage, 100);
    auto& canvas = *root.getComponent<engine::ui::Canvas>();
    canvas.setEnabled(false);
    auto& core = root.addComponent<GameLog_Core>();

    auto& page = ui::panel(e, root, "Page", ui::kFill, kPageColor);
    core.Txt_Title = &ui::label(e, page, "Title", "<b>Log page</b>", {{0, 1}, {20, -10}, {300, 50}}, 34,
                                engine::TextAnchor::MiddleLeft);
    core.logCount = &ui::label(e, page, "LogCount", "LogCount: 0", {{1, 1}, {-20, -10}, {300, 50}}, 26,
                               engine::TextAnchor::MiddleRight);

    // The view between the title row and the button row.
    auto& view = e.createObject("ScrollView", &page);
    auto& viewRect = view.addComponent<engine::ui::RectTransform>();
    viewRect.anchorMin = {0, 0};
    viewRect.anchorMax = {1, 1};
    viewRect.sizeDelta = {-40, -150};
    viewRect.anchoredPosition = {0, 5};
    view.addComponent<engine::ui::Image>().color = kViewColor;
    auto& scroll = view.addComponent<engine::ui::ScrollRect>();
    auto& content = e.createObject("Content", &view);
    core.Content = &topRow(content, 0);
    scroll.content = core.Content;
    auto& block = e.createObject("TextOBJ", &content);
    topRow(block, 24);
    auto& text = block.addComponent<engine::ui::Text>();
    text.fontSize = 20;
    text.fitHeightToText = true;
    text.raycastTarget = false;
    core.TextOBJ = &block;

    ui::button(e, page, "SearchButton", "Search", {{0, 0}, {20, 15}, {180, 50}}, [&core] { core.open_InputPage(); });
    ui::button(e, page, "ClearButton", "Clear", {{0, 0}, {220, 15}, {180, 50}}, [&core] { core.CLS(); });
    ui::button(e, page, "CloseButton", "Close", {{1, 0}, {-20, 15}, {180, 50}}, [&e] { setPageShown(e, false); });

    auto& search = ui::panel(e, root, "Page2", {{1, 0.5f}, {-30, 0}, {560, 440}}, kSearchColor);
    core.page2Input = &ui::inputField(e, search, "EntryInput", "Entry (hex)", {{0, 1}, {20, -20}, {300, 56}});
    ui::button(e, search, "GetBytesButton", "Get bytes", {{1, 1}, {-20, -20}, {200, 56}}, [&core] { core.GETBytes(); });
    core.String2Find_Input = &ui::inputField(e, search, "FindInput", "Text to find", {{0, 1}, {20, -96}, {300, 56}});
    core.String2Find_Input->characterLimit = 0;
    ui::button(e, search, "FindButton", "Find", {{1, 1}, {-20, -96}, {200, 56}}, [&core] { core.FindString(); });
    core.page2Text =
        &ui::label(e, search, "Result", "", {{0.5f, 0}, {0, 20}, {520, 250}}, 20, engine::TextAnchor::UpperLeft);
    core.Page2 = &search;
    search.setActive(false);
}

void openLogPage(engine::Engine& e) { setPageShown(e, true); }

}  // namespace scenes
