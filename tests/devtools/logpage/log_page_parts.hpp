/*
 * Builds a small log page object by object and wires a GameLog_Core to it, so that the log code
 * can run without one of the game's scenes. buildPage creates the tree and hands back pointers to
 * its pieces; attachCore then puts the core on the root and copies those pointers into its fields,
 * so it has to come second. The log classes keep state at class level, which outlives an engine,
 * so resetClassStates belongs before and after an engine's life.
 */
#pragma once
// A log page like the game's, for tests and benchmarks, in an engine of their own that steps one
// physics step per frame: a canvas, a scroll view's content anchored at the top with the template
// block (its height fitted to its text), title and count labels, and the search page with its
// fields.

#include "devtools/logpage/game_log.hpp"
#include "devtools/logpage/game_log_core.hpp"
#include "devtools/logpage/search.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/text.hpp"

namespace logpagetest {

constexpr float kStep = 0.02f;  // the physics step: one step per frame

// The pointers own nothing: the objects live in the engine that made them, so a copy must not be
// used once that engine is gone. They are null until buildPage fills them, and attachCore uses
// root without checking it.
struct PageParts {
    engine::GameObject* root = nullptr;
    engine::ui::RectTransform* content = nullptr;
    engine::GameObject* block = nullptr;
    engine::ui::Text* title = nullptr;
    engine::ui::Text* count = nullptr;
    engine::ui::InputField* entry = nullptr;
    engine::ui::InputField* find = nullptr;
    engine::ui::Text* result = nullptr;
    engine::GameObject* search = nullptr;
};

// Anchors and pivot sit at the top centre, so a change of height moves the lower edge and leaves
// the upper one in place. Height starts at 0: labelOn and fieldOn set it afterwards, the template
// block leaves it to the text fitting.
inline engine::ui::RectTransform& placeAtTop(engine::GameObject& obj, float width) {
    auto& rect = obj.addComponent<engine::ui::RectTransform>();
    rect.anchorMin = rect.anchorMax = {0.5f, 1};
    rect.pivot = {0.5f, 1};
    rect.anchoredPosition = {0, 0};
    rect.sizeDelta = {width, 0};
    return rect;
}

inline engine::ui::Text& labelOn(engine::Engine& e, engine::GameObject& parent, const char* name) {
    auto& obj = e.createObject(name, &parent);
    placeAtTop(obj, 400).sizeDelta.y = 40;
    return obj.addComponent<engine::ui::Text>();
}

inline engine::ui::InputField& fieldOn(engine::Engine& e, engine::GameObject& parent, const char* name) {
    auto& obj = e.createObject(name, &parent);
    placeAtTop(obj, 300).sizeDelta.y = 50;
    auto& field = obj.addComponent<engine::ui::InputField>();
    field.textComponent = &labelOn(e, obj, "Text");
    return field;
}

// Call inside a build scope.
inline PageParts buildPage(engine::Engine& e) {
    PageParts p;
    p.root = &e.createObject("LogPage");
    p.root->addComponent<engine::ui::Canvas>();
    auto& view = e.createObject("ScrollView", p.root);
    auto& viewRect = view.addComponent<engine::ui::RectTransform>();
    viewRect.sizeDelta = {1000, 600};
    auto& scroll = view.addComponent<engine::ui::ScrollRect>();
    auto& content = e.createObject("Content", &view);
    p.content = &placeAtTop(content, 1000);
    scroll.content = p.content;
    p.block = &e.createObject("TextOBJ", &content);
    placeAtTop(*p.block, 980);
    auto& text = p.block->addComponent<engine::ui::Text>();
    text.fontSize = 20;
    text.fitHeightToText = true;
    p.title = &labelOn(e, *p.root, "Title");
    p.title->setText("Log page");
    p.count = &labelOn(e, *p.root, "LogCount");
    p.search = &e.createObject("Page2", p.root);
    p.entry = &fieldOn(e, *p.search, "EntryInput");
    p.find = &fieldOn(e, *p.search, "FindInput");
    p.result = &labelOn(e, *p.search, "Result");
    // The search page starts closed, so a test has to open it before it types or clicks there.
    p.search->setActive(false);
    return p;
}

inline GameLog_Core& attachCore(engine::Engine& e, const PageParts& p) {
    auto& core = p.root->addComponent<GameLog_Core>();
    core.Txt_Title = p.title;
    core.TextOBJ = p.block;
    core.logCount = p.count;
    core.Content = p.content;
    core.page2Input = p.entry;
    core.String2Find_Input = p.find;
    core.page2Text = p.result;
    core.Page2 = p.search;
    auto& button = e.createObject("GetBytesButton", p.search).addComponent<engine::ui::Button>();
    // The capture refers to the component itself, not to the local name, so a click still works
    // after this function has returned.
    button.onClick.addListener([&core] { core.GETBytes(); });
    return core;
}

inline void resetClassStates() {
    GameLog::resetClassState();
    GameLog_Core::resetClassState();
    Search::resetClassState();
}

}  // namespace logpagetest
