// Outside text made fit for a log line. Its promises: valid UTF-8, free of control characters, no
// rich-text tag recognised in it (on its own or between two lines of ours), at most the cap
// before the note, and an uncut result passes through again unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/text.hpp"
#include "engine/core/text_encoding.hpp"
#include "engine/render/rich_text.hpp"
#include "fuzz_support.hpp"

namespace {

// Whether every byte of `text` shows as written: no piece of it was taken as a tag.
bool noTagRecognised(std::string_view text, engine::RichTextParser& parser, std::vector<engine::RichTextRun>& runs) {
    parser.parse(text, runs);
    std::size_t shown = 0;
    for (const engine::RichTextRun& run : runs) shown += run.length;
    return shown == text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::RichTextParser parser;
    static std::vector<engine::RichTextRun> runs;
    const std::string_view text = fuzz::asText(data, size);
    const std::string fit = engine::fitForLog(text);

    fuzz::check(engine::decodeUtf8(fit) == fit, "the result is valid UTF-8");
    for (std::size_t at = 0; at < fit.size(); ++at) {
        const auto c = static_cast<unsigned char>(fit[at]);
        fuzz::check(c >= 0x20 && c != 0x7f, "no C0 control or DEL");
        fuzz::check(!(c == 0xc2 && at + 1 < fit.size() && static_cast<unsigned char>(fit[at + 1]) <= 0x9f),
                    "no C1 control");
    }
    fuzz::check(noTagRecognised(fit, parser, runs), "no tag is recognised in the result");
    fuzz::check(noTagRecognised("[" + fit + "] > <", parser, runs), "nor with text of ours around it");

    const std::string note = "... (cut from " + std::to_string(size) + " bytes)";
    const bool cut = fit.size() >= note.size() && fit.ends_with(note) && fit.size() > engine::kLogTextCap;
    fuzz::check(fit.size() <= engine::kLogTextCap || cut, "longer than the cap only with the note");
    if (cut) fuzz::check(fit.size() - note.size() <= engine::kLogTextCap, "at most the cap before the note");
    else fuzz::check(engine::fitForLog(fit) == fit, "an uncut result passes through unchanged");
    return 0;
}
