/*
 * Searches the logged messages for the text in the page's input field and lists the indices of
 * those that contain it.
 */
#include "devtools/logpage/search.hpp"

#include <iterator>

#include <fmt/format.h>

#include "devtools/logpage/game_log.hpp"
#include "devtools/logpage/game_log_core.hpp"
#include "require.hpp"

using logpage::require;

void Search::Find() {
    GameLog_Core& core = require(GameLog::data, "component");
    text = require(core.String2Find_Input, "String2Find_Input").text();
    std::string found;
    auto to = std::back_inserter(found);
    // An empty search text matches every message. Index 26 is written as "1A / ".
    for (std::size_t index = 0; index < GameLog::messages.size(); ++index)
        if (GameLog::messages[index].message.find(text) != std::string::npos)
            fmt::format_to(to, "{:X} / ", static_cast<std::uint32_t>(index));
    require(core.page2Text, "page2Text").setText(std::move(found));
}
