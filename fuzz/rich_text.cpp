// Label text through the rich-text parser and the layout that measures and draws it. Markup
// never fails: whatever is not a known tag shows as written. The last bytes of the input choose
// the layout's settings (size, wrap width, rich text on or off, bold).

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/render/rich_text.hpp"
#include "engine/render/text_layout.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::Engine e;
    static const engine::Fonts& fonts = e.extension<engine::Fonts>();
    static engine::TextLayout layout;

    FuzzedDataProvider input(data, size);
    engine::TextLayoutSettings settings;
    settings.fontSize = static_cast<float>(input.ConsumeIntegralInRange(1, 200));
    settings.wrapWidth = static_cast<float>(input.ConsumeIntegralInRange(-10, 2000));
    settings.richText = input.ConsumeBool();
    settings.bold = input.ConsumeBool();
    const std::string text = input.ConsumeRemainingBytesAsString();

    std::size_t end = 0;
    for (const engine::RichTextRun& run : engine::parseRichText(text)) {
        fuzz::check(run.length > 0, "empty pieces are left out");
        fuzz::check(run.offset >= end && run.offset + run.length <= text.size(), "pieces lie in the text, in order");
        end = run.offset + run.length;
    }

    layout.layout(fonts, text, settings);
    for (const engine::PlacedRun& run : layout.runs())
        fuzz::check(run.offset + run.length <= text.size(), "placed runs lie in the text");
    for (const engine::TextLine& line : layout.lines())
        fuzz::check(line.firstRun + line.runCount <= layout.runs().size(), "a line's runs exist");
    return 0;
}
