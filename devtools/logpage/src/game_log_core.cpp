/*
 * Drives the log page from the physics step and carries out its button operations. Each step that
 * is not skipped has GameLog render pending entries, and every 12th of them also culls, sizes and
 * restacks the blocks. The buttons read or reset the same class-wide entry and block lists, so
 * awake must have registered this component with GameLog first.
 */
#include "devtools/logpage/game_log_core.hpp"

#include <iterator>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "devtools/logpage/game_log.hpp"
#include "devtools/logpage/hex_number.hpp"
#include "devtools/logpage/search.hpp"
#include "engine/core/engine.hpp"
#include "require.hpp"

using logpage::require;

namespace {

constexpr int kMaintenanceInterval = 12;

// Typed text for a log line: control characters shown as '?'.
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

}  // namespace

void GameLog_Core::awake() {
    gameObject().dontDestroyOnLoad();
    GameLog::data = this;
    GameLog::INIT();
}

void GameLog_Core::fixedUpdate() {
    if (wait >= 1) {
        --wait;
        return;
    }
    GameLog::Core();
    // Skipped steps return above and are not counted, so a wait set by GameLog::Core also delays
    // the maintenance.
    ++a;
    if (a != kMaintenanceInterval) return;
    // Culling and content size use the positions left by the previous maintenance; blocks that
    // Recalculate_RectPos moves afterwards are rechecked by the next culling.
    GameLog::CULLING();
    GameLog::setContentRectSize();
    GameLog::setLogCount();
    GameLog::Recalculate_RectPos();
    const engine::Application& app = engine().application();
    const bool portrait = static_cast<float>(app.screenWidth) / static_cast<float>(app.screenHeight) < 1;
    require(Txt_Title, "Txt_Title").gameObject().setActive(!portrait);
    require(logCount, "logCount").gameObject().setActive(!portrait);
    a = 0;
}

void GameLog_Core::GETBytes() {
    const std::string& typed = require(page2Input, "page2Input").text();
    const HexNumber number = parseHexNumber(typed);
    if (number.error == HexNumberError::NotHexadecimal)
        throw std::invalid_argument(fmt::format("GETBytes: '{}' is not a hexadecimal number", printable(typed)));
    if (number.error == HexNumberError::TooLarge)
        throw std::invalid_argument(fmt::format("GETBytes: '{}' is too large for 32 bits", printable(typed)));
    engine::ui::Text& result = require(page2Text, "page2Text");
    // Eight digits can parse as negative: FFFFFFFF is -1 and must be caught before it becomes an
    // index. Typing 1A looks up entry 26.
    if (number.value < 0 || number.value >= static_cast<int>(GameLog::messages.size())) {
        result.setText("Not Found");
        return;
    }
    const NLogMessage& entry = GameLog::messages[static_cast<std::size_t>(number.value)];
    std::string bytes;
    auto to = std::back_inserter(bytes);
    for (const std::uint8_t byte : entry.b) fmt::format_to(to, "{}, ", byte);
    fmt::format_to(to, "\nlen: {}", entry.b.size());
    result.setText(std::move(bytes));
}

void GameLog_Core::FindString() { Search::Find(); }

void GameLog_Core::CLS() {
    // Starts at 1 because block 0 is the template for later copies. It has to run before INIT,
    // which empties the list walked here.
    for (i = 1; i < static_cast<int>(GameLog::AllTextOBJ.size()); ++i)
        engine().destroy(GameLog::AllTextOBJ[static_cast<std::size_t>(i)]->gameObject());
    engine::ui::RectTransform& content = require(Content, "Content");
    content.sizeDelta = {content.sizeDelta.x, 0};
    content.anchoredPosition = {content.anchoredPosition.x, 0};
    GameLog::INIT();
}

void GameLog_Core::open_InputPage() {
    engine::GameObject& page = require(Page2, "Page2");
    b = !b;
    page.setActive(b);
}
