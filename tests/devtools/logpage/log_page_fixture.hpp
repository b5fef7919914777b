#pragma once
// The log page tests' fixture: a page of log_page_parts.hpp in a fresh engine, started, with the
// engine's Exception lines collected.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/input_script.hpp"
#include "log_page_parts.hpp"

namespace logpagetest {

class LogPage : public ::testing::Test {
protected:
    void SetUp() override {
        resetClassStates();
        game = std::make_unique<engine::Engine>();
        subscription =
            game->log().subscribe([this](const std::string& message, const std::string&, engine::LogType type) {
                if (type == engine::LogType::Exception) exceptions.push_back(message);
            });
        {
            engine::Engine::BuildScope scope(*game);
            page = buildPage(*game);
            core = &attachCore(*game, page);
        }
        steps(1);  // the page starts: its physics steps come from the next frame on
    }
    void TearDown() override {
        subscription.reset();
        game.reset();
        resetClassStates();
    }

    engine::Engine& e() { return *game; }
    void steps(int count) {
        for (int k = 0; k < count; ++k) e().step(kStep);
    }
    engine::ui::Text& block(std::size_t index) {
        return *GameLog::AllTextOBJ.at(index)->getComponent<engine::ui::Text>();
    }
    // The bytes of entry `typed` as GETBytes shows them, by the search page's button.
    std::string bytesOf(const std::string& typed) {
        if (!page.search->activeSelf()) core->open_InputPage();
        page.entry->setText(typed);
        engine::clickObject(e(), *e().find("LogPage/Page2/GetBytesButton"));
        return page.result->text();
    }

    std::unique_ptr<engine::Engine> game;
    engine::Log::Subscription subscription;
    std::vector<std::string> exceptions;
    PageParts page;
    GameLog_Core* core = nullptr;
};

}  // namespace logpagetest
