#pragma once
// The log page's entries and layout, class-wide: game code appends entries with GameLog::Log; the
// page's component (GameLog_Core) renders them every physics step into text blocks of at most 11
// entries, each entry numbered in hexadecimal and shown byte by byte, and lays the blocks out
// every 12th step.
//
// The blocks are the page's own: only GameLog writes their text, moves them and switches them on
// and off. The layout relies on that to do constant work per entry and per maintenance: a full
// block keeps its text and height, so stacking restarts at the newest block, and the culling
// touches only the blocks near the scroll position (blocks lie in page order, none of negative
// height; a block of negative height makes the culling visit every block).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/ui/rect_transform.hpp"

class GameLog_Core;

// One entry: its text, its colour and the text's ASCII bytes (one byte per character, 63 for
// every character outside ASCII; malformed UTF-8 counts one character per bad byte).
struct NLogMessage {
    std::string message;
    engine::Color color;
    std::vector<std::uint8_t> b;
};

class GameLog {
public:
    // The page's component, set when it is created.
    inline static GameLog_Core* data = nullptr;
    // Every entry since the last reset; an entry's index is its number.
    inline static std::vector<NLogMessage> messages;
    // The text blocks' rectangles, top to bottom; entry 0 is the template.
    inline static std::vector<engine::ui::RectTransform*> AllTextOBJ;

    // Appends an entry; it is drawn at the next physics step of the page. (The text cannot be
    // absent: it is a value.)
    static void Log(std::string t, engine::Color c);
    static void Log(std::string t);  // in white
    // Empties the page: block 0 only, numbering from 0, no entries. Needs data's TextOBJ and Content.
    static void INIT();
    // Renders the pending entries into the newest block, opening a new block after 11 entries
    // (the first step that finds the block full asks GameLog_Core to skip one step).
    static void Core();
    // Switches every block but the newest on when its top lies less than 3000 units from the
    // content's scroll position, off otherwise.
    static void CULLING();
    // Stacks the blocks from the content's top without gaps.
    static void Recalculate_RectPos();
    // Makes the content end 80 units below the last block.
    static void setContentRectSize();
    // Writes "LogCount: <n>" to the count label when the number of entries changed.
    static void setLogCount();
    // "#RRGGBB" in upper-case hexadecimal; alpha is left out.
    [[nodiscard]] static std::string ToRGBHex(engine::Color c);

    // The values at program start, for tests.
    static void resetClassState();

private:
    [[nodiscard]] static float calculateNewRectPos();
    // Clamped to 0..1 (NaN reads as 0), times 255, truncated.
    [[nodiscard]] static std::uint8_t ToByte(float f);

    // Appends the rendered entry to `out`.
    static void render(const NLogMessage& entry, std::string& out);
    // Writes the rendered text waiting for the newest block into its label.
    static void flushRendered();
    // Drops what the fast path remembers of the page (a new page, or a cleared one).
    static void forgetFastPath();
    // Sets block `index` on or off by the culling rule.
    static void cullBlock(int index, float scroll);
    [[nodiscard]] static bool nearScroll(int index, float scroll);

    inline static engine::ui::RectTransform* RectTrans = nullptr;
    inline static engine::ui::RectTransform* ContentRect = nullptr;
    inline static bool firstCloneCommand = true;
    inline static bool hadBadByte = false;
    inline static int lineCounter = 0;
    inline static int textIndex = 0;
    inline static int counter = 0;
    inline static int lastIndex = 0;
    inline static int cullingException = -1;
    inline static int i = 0;
    inline static int logCount = 0;

    // Rendered entries not yet in the newest block's label: one label update per step and block.
    inline static std::string rendered_;
    // Blocks [0, stackedBlocks_ - 1) are full and stacked; stacking restarts at the last of them.
    inline static int stackedBlocks_ = 0;
    // The last culling pass: blocks below culledBlocks_ (but culledSkipped_, the newest then)
    // are on exactly when they lie in [culledFrom_, culledTo_), unless moved since (movedFrom_).
    inline static int culledBlocks_ = 0;
    inline static int culledFrom_ = 0;
    inline static int culledTo_ = 0;
    inline static int culledSkipped_ = -1;
    inline static int movedFrom_ = 0;
    // False once a block of negative (or NaN) height breaks the page order.
    inline static bool inPageOrder_ = true;
};
