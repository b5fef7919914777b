/*
 * Renders appended entries as rich text into a column of text blocks and keeps that column stacked
 * and culled. Log only stores an entry; Core later renders what is pending into a buffer, which
 * flushRendered hands to the newest block's label. Culling and stacking work from the blocks'
 * rectangles and share marks of what the previous pass settled, so they can skip it. INIT has to
 * run before them, since it fills the block list and the content reference they read.
 */
#include "devtools/logpage/game_log.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "devtools/logpage/game_log_core.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/text_layout.hpp"
#include "require.hpp"

using logpage::require;

namespace {

constexpr int kEntriesPerBlock = 11;
constexpr float kCullingDistance = 3000;
constexpr float kPageEnd = 80;

std::vector<std::uint8_t> asciiBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    // decodeUtf8 moves pos on, so the loop has no step of its own. A two-byte character gives a
    // single 63, which makes the reserved size an upper bound.
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = engine::decodeUtf8(text, pos);
        bytes.push_back(c < 0x80 ? static_cast<std::uint8_t>(c) : std::uint8_t{'?'});
    }
    return bytes;
}

// How far the top of `block` lies below the scroll position (negative: above it).
float offsetFromScroll(const engine::ui::RectTransform& block, float scroll) {
    // Blocks further down have a lower y. One at y -5000 has offset 2500 at scroll 2500 and is on;
    // at scroll 1000 its offset is 4000 and it is off.
    return -block.anchoredPosition.y - scroll;
}

}  // namespace

void GameLog::Log(std::string t, engine::Color c) {
    std::vector<std::uint8_t> bytes = asciiBytes(t);
    messages.push_back(NLogMessage{std::move(t), c, std::move(bytes)});
}

void GameLog::Log(std::string t) { Log(std::move(t), engine::Color::white()); }

// Leaves logCount alone on purpose of the label: after 5 entries are cleared it still holds 5, so
// setLogCount sees a difference from 0 and rewrites the text.
void GameLog::INIT() {
    GameLog_Core& core = require(data, "component");
    engine::GameObject& templateObject = require(core.TextOBJ, "TextOBJ");
    RectTrans = &require(templateObject.getComponent<engine::ui::RectTransform>(), "TextOBJ rectangle");
    core.MainLogs = &require(templateObject.getComponent<engine::ui::Text>(), "TextOBJ label");
    core.MainLogs->setText("");
    ContentRect = core.Content;
    cullingException = -1;
    AllTextOBJ.clear();
    AllTextOBJ.push_back(RectTrans);
    lineCounter = 0;
    textIndex = 0;
    counter = 0;
    lastIndex = 0;
    hadBadByte = false;
    firstCloneCommand = true;
    messages.clear();

    forgetFastPath();
}

void GameLog::Core() {
    while (lastIndex < static_cast<int>(messages.size())) {
        // With 25 entries waiting and an empty block, one step renders 11 and sets the wait, the
        // next is skipped, the third opens a block and renders 11 more, the fourth is skipped and
        // the fifth renders the last 3. A block that is exactly full stays the newest until
        // another entry arrives.
        if (lineCounter >= kEntriesPerBlock) {
            flushRendered();
            if (firstCloneCommand) {
                GameLog_Core::wait = 1;
                firstCloneCommand = false;
                return;
            }
            GameLog_Core& core = require(data, "component");
            ++textIndex;
            cullingException = textIndex;
            engine::GameObject& copy = core.engine().instantiate(require(core.TextOBJ, "TextOBJ"),
                                                                 &require(core.Content, "Content").gameObject());
            // The template is also block 0, which culling may have switched off and which holds
            // entries of its own, so the copy is switched on here and its label emptied below.
            copy.setActive(true);
            RectTrans = &require(copy.getComponent<engine::ui::RectTransform>(), "TextOBJ rectangle");
            // Must come before calculateNewRectPos, which takes the second-to-last block as the
            // one above.
            AllTextOBJ.push_back(RectTrans);
            // Written as a negation so that a NaN height counts too. Bisection needs offsets that
            // never decrease down the list; once this flag drops, CULLING visits every block until
            // forgetFastPath raises it again.
            if (const float above = AllTextOBJ[AllTextOBJ.size() - 2]->sizeDelta.y; !(above >= 0)) inPageOrder_ = false;
            RectTrans->anchoredPosition = {RectTrans->anchoredPosition.x, calculateNewRectPos()};
            core.MainLogs = &require(copy.getComponent<engine::ui::Text>(), "TextOBJ label");
            core.MainLogs->setText("");
            lineCounter = 0;
            firstCloneCommand = true;
        }
        render(messages[static_cast<std::size_t>(lastIndex)], rendered_);
        ++counter;
        ++lastIndex;
        ++lineCounter;
    }
    flushRendered();
}

void GameLog::render(const NLogMessage& entry, std::string& out) {
    auto to = std::back_inserter(out);
    fmt::format_to(to, "<color={}><color=#557799>{:X} : </color>", ToRGBHex(entry.color),
                   static_cast<std::uint32_t>(counter));
    // Printable characters go out unchanged; the rest, the space included, become quoted decimal
    // codes, with one yellow span around each unbroken run. The text "a b" gives a, a yellow '32',
    // then b.
    for (const std::uint8_t byte : entry.b) {
        if (byte >= 0x21 && byte <= 0x7E) {
            if (hadBadByte) {
                out += "</color>";
                hadBadByte = false;
            }
            out += static_cast<char>(byte);
        } else {
            if (!hadBadByte) {
                out += "<color=yellow>";
                hadBadByte = true;
            }
            fmt::format_to(to, " '{}' ", byte);
        }
    }
    if (hadBadByte) {
        out += "</color>";
        hadBadByte = false;
    }
    out += "</color>\n\n";
}

void GameLog::forgetFastPath() {
    rendered_.clear();
    stackedBlocks_ = 0;
    culledBlocks_ = 0;
    culledFrom_ = 0;
    culledTo_ = 0;
    culledSkipped_ = -1;
    movedFrom_ = 0;
    inPageOrder_ = true;
}

void GameLog::flushRendered() {
    if (rendered_.empty()) return;
    require(require(data, "component").MainLogs, "MainLogs").appendText(rendered_);
    rendered_.clear();
}

float GameLog::calculateNewRectPos() {
    const engine::ui::RectTransform& above = *AllTextOBJ[AllTextOBJ.size() - 2];
    return above.anchoredPosition.y - above.sizeDelta.y;
}

bool GameLog::nearScroll(int index, float scroll) {
    return std::abs(offsetFromScroll(*AllTextOBJ[static_cast<std::size_t>(index)], scroll)) < kCullingDistance;
}

void GameLog::cullBlock(int index, float scroll) {
    AllTextOBJ[static_cast<std::size_t>(index)]->gameObject().setActive(nearScroll(index, scroll));
}

void GameLog::CULLING() {
    const int blocks = static_cast<int>(AllTextOBJ.size());
    const float scroll = require(ContentRect, "Content").anchoredPosition.y;
    if (!inPageOrder_) {
        for (i = 0; i < blocks; ++i)
            if (i != cullingException) cullBlock(i, scroll);
        return;
    }
    // In page order the blocks near the scroll position are one run [from, to): found by
    // bisection, with the same arithmetic as the rule itself.
    auto firstWhere = [&](auto holds) {
        int low = 0, high = blocks;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (holds(offsetFromScroll(*AllTextOBJ[static_cast<std::size_t>(mid)], scroll))) high = mid;
            else low = mid + 1;
        }
        return low;
    };
    // Both bounds mirror the strict comparison in nearScroll: an offset of exactly -3000 or 3000
    // lies outside the run.
    const int from = firstWhere([](float offset) { return offset > -kCullingDistance; });
    const int to = std::max(from, firstWhere([](float offset) { return offset >= kCullingDistance; }));
    // Every other block already is as the rule wants: off, since the last pass left it so.
    auto cull = [&](int index) {
        if (index >= 0 && index < blocks && index != cullingException) cullBlock(index, scroll);
    };
    // Four groups can need a change: blocks in range at the last pass, blocks in range now, blocks
    // added or moved since, and the block exempted last time, which may no longer be the newest.
    // Where groups overlap, the same decision is just repeated.
    for (i = culledFrom_; i < culledTo_; ++i) cull(i);
    for (i = from; i < to; ++i) cull(i);
    for (i = std::min(culledBlocks_, movedFrom_); i < blocks; ++i) cull(i);
    cull(culledSkipped_);
    culledBlocks_ = blocks;
    culledFrom_ = from;
    culledTo_ = to;
    culledSkipped_ = cullingException;
    movedFrom_ = blocks;
}

void GameLog::Recalculate_RectPos() {
    const int blocks = static_cast<int>(AllTextOBJ.size());
    // Full blocks keep their text and height: they stay where the last pass put them.
    const int first = std::max(0, stackedBlocks_ - 1);
    float y = 0;
    // With 5 blocks stacked before and 7 now, first is 4: that block was the newest and may have
    // grown, so restacking starts with it, right below block 3, and goes on to 5 and 6.
    if (first > 0) {
        const engine::ui::RectTransform& above = *AllTextOBJ[static_cast<std::size_t>(first - 1)];
        y = above.anchoredPosition.y - above.sizeDelta.y;
    }
    for (i = first; i < blocks; ++i) {
        engine::ui::RectTransform& block = *AllTextOBJ[static_cast<std::size_t>(i)];
        // Compared before the overwrite. The lowest moved index tells the next CULLING where to
        // start rechecking, because its remembered range no longer holds for those blocks.
        if (block.anchoredPosition.y != y) movedFrom_ = std::min(movedFrom_, i);
        block.anchoredPosition = {block.anchoredPosition.x, y};
        y = block.anchoredPosition.y - block.sizeDelta.y;
        if (!(block.sizeDelta.y >= 0)) inPageOrder_ = false;
    }
    stackedBlocks_ = blocks;
}

void GameLog::setContentRectSize() {
    engine::ui::RectTransform& content = require(ContentRect, "Content");
    const engine::ui::RectTransform& last = *AllTextOBJ.back();
    // Subtracting the negative y adds the block's depth: y -1200 and height 300 give 300 + 1200 +
    // 80 = 1580.
    content.sizeDelta = {content.sizeDelta.x, last.sizeDelta.y - last.anchoredPosition.y + kPageEnd};
}

void GameLog::setLogCount() {
    const int count = static_cast<int>(messages.size());
    if (logCount == count) return;
    engine::ui::Text& label = require(require(data, "component").logCount, "logCount");
    logCount = count;
    label.setText(fmt::format("LogCount: {}", count));
}

std::uint8_t GameLog::ToByte(float f) {
    if (!(f > 0)) return 0;  // NaN too
    // The cap precedes the cast because converting a float beyond the byte's range is undefined. A
    // channel of 0.5 gives 127.5, cut to 127, which ToRGBHex prints as 7F.
    return static_cast<std::uint8_t>(std::min(f, 1.0f) * 255.0f);
}

std::string GameLog::ToRGBHex(engine::Color c) {
    return fmt::format("#{:02X}{:02X}{:02X}", ToByte(c.r), ToByte(c.g), ToByte(c.b));
}

void GameLog::resetClassState() {
    data = nullptr;
    messages.clear();
    AllTextOBJ.clear();
    RectTrans = nullptr;
    ContentRect = nullptr;
    firstCloneCommand = true;
    hadBadByte = false;
    lineCounter = 0;
    textIndex = 0;
    counter = 0;
    lastIndex = 0;
    cullingException = -1;
    i = 0;
    logCount = 0;
    forgetFastPath();
}
