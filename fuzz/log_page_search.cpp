// Text typed into the log page's search page: the entry number GETBytes parses as hexadecimal,
// typed into the page's input field as a player would. Whatever the text, the result shows the
// bytes of an entry or "Not Found", or GETBytes throws std::invalid_argument and leaves the result
// as it was. The first byte chooses between typing (control characters dropped) and setting the
// field's text as it is.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "devtools/logpage/game_log.hpp"
#include "devtools/logpage/game_log_core.hpp"
#include "devtools/logpage/hex_number.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "fuzz_support.hpp"

namespace {

constexpr int kEntries = 12;

GameLog_Core& page(engine::Engine& e) {
    engine::Engine::BuildScope scope(e);
    auto& root = e.createObject("LogPage");
    auto& content = e.createObject("Content", &root);
    auto& block = e.createObject("TextOBJ", &content);
    block.addComponent<engine::ui::RectTransform>();
    block.addComponent<engine::ui::Text>();
    auto& core = root.addComponent<GameLog_Core>();
    core.TextOBJ = &block;
    core.Content = &content.addComponent<engine::ui::RectTransform>();
    auto& field = e.createObject("EntryInput", &root);
    core.page2Input = &field.addComponent<engine::ui::InputField>();
    core.page2Text = &e.createObject("Result", &root).addComponent<engine::ui::Text>();
    return core;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::Engine e;
    static GameLog_Core& core = page(e);
    if (GameLog::messages.empty())
        for (int n = 0; n < kEntries; ++n) GameLog::Log(std::string(static_cast<std::size_t>(n), 'x'));
    if (size == 0) return 0;

    const std::string typed(fuzz::asText(data + 1, size - 1));
    core.page2Input->setText("");
    if (data[0] & 1) core.page2Input->setText(typed);
    else core.page2Input->onTextInput(typed);
    const std::string before = "before";
    core.page2Text->setText(before);

    const HexNumber number = parseHexNumber(core.page2Input->text());
    try {
        core.GETBytes();
    } catch (const std::invalid_argument&) {
        fuzz::check(number.error != HexNumberError::None, "only text that does not parse fails");
        fuzz::check(core.page2Text->text() == before, "a failure leaves the result as it was");
        return 0;
    }
    fuzz::check(number.error == HexNumberError::None, "text that does not parse fails");
    const std::string& shown = core.page2Text->text();
    if (number.value < 0 || number.value >= kEntries) {
        fuzz::check(shown == "Not Found", "a number outside the entries is not found");
    } else {
        std::string bytes;
        for (int n = 0; n < number.value; ++n) bytes += "120, ";
        fuzz::check(shown == bytes + "\nlen: " + std::to_string(number.value), "the entry's bytes are shown");
    }
    return 0;
}
