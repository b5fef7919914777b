// The page's layout does constant work per entry and per maintenance; this holds it to what the
// straightforward rules give: a plain model of the page (every label rebuilt per entry, every
// block stacked and culled at every maintenance) runs beside it on a page of its own, and after
// every step both pages read the same.

#include <fmt/format.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/render/text_layout.hpp"
#include "log_page_fixture.hpp"

namespace {

using logpagetest::kStep;
using logpagetest::PageParts;

// The model works on a page without a GameLog_Core, so nothing else writes to its labels. log()
// queues messages, physicsStep() moves them into the blocks and tidies the page at intervals, and
// clear() returns it to one empty block.
class PlainPage {
public:
    PlainPage(engine::Engine& e, PageParts parts) : e_(e), p_(parts) { init(); }

    void log(const std::string& t, engine::Color c) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t pos = 0; pos < t.size();) {
            // decodeUtf8 moves pos on, so the loop has no step of its own. Each character becomes
            // one byte, and those outside ASCII become 63, a question mark: "café" gives four
            // bytes, the last of them 63.
            const char32_t ch = engine::decodeUtf8(t, pos);
            bytes.push_back(ch < 0x80 ? static_cast<std::uint8_t>(ch) : 63);
        }
        messages_.push_back({t, c, bytes});
    }

    void physicsStep() {
        // A step spent waiting does nothing at all and does not count towards the twelve between
        // two maintenances.
        if (wait_ >= 1) {
            --wait_;
            return;
        }
        core();
        if (++a_ != 12) return;
        // The order matters: culling and the content height use the positions from the previous
        // maintenance, because the blocks are only stacked afterwards. Stacking first would give
        // other results in the same step.
        const float scroll = p_.content->anchoredPosition.y;
        // A block is shown while its top is less than 3000 from the scroll position: at y -5000
        // with a scroll of 1500 the distance is 3500, so it is hidden. The newest copy is left out
        // of this and stays as it is.
        for (int k = 0; k < static_cast<int>(blocks.size()); ++k)
            if (k != exception_)
                blocks[static_cast<std::size_t>(k)]->gameObject().setActive(
                    std::abs(-blocks[static_cast<std::size_t>(k)]->anchoredPosition.y - scroll) < 3000);
        // The content ends 80 below the last block: a block at y -900 that is 400 high gives 400 +
        // 900 + 80 = 1380.
        p_.content->sizeDelta = {p_.content->sizeDelta.x,
                                 blocks.back()->sizeDelta.y - blocks.back()->anchoredPosition.y + 80};
        if (shownCount_ != static_cast<int>(messages_.size())) {
            shownCount_ = static_cast<int>(messages_.size());
            p_.count->setText("LogCount: " + std::to_string(shownCount_));
        }
        // Each block's top is the bottom of the one above, with y growing downwards as negative
        // numbers: heights of 300 and 200 put the third block at -500.
        float y = 0;
        for (auto* block : blocks) {
            block->anchoredPosition = {block->anchoredPosition.x, y};
            y = block->anchoredPosition.y - block->sizeDelta.y;
        }
        const auto& app = e_.application();
        // A square screen has the ratio 1 and counts as landscape.
        const bool portrait = static_cast<float>(app.screenWidth) / static_cast<float>(app.screenHeight) < 1;
        p_.title->gameObject().setActive(!portrait);
        p_.count->gameObject().setActive(!portrait);
        a_ = 0;
    }

    void clear() {
        // Block 0 belongs to the page and stays, since later copies are made from it. The copies
        // go before init() runs, because init() replaces the list that names them.
        for (std::size_t k = 1; k < blocks.size(); ++k) e_.destroy(blocks[k]->gameObject());
        p_.content->sizeDelta.y = 0;
        p_.content->anchoredPosition.y = 0;
        // init() leaves the maintenance counter, a pending wait and the shown count alone, so the
        // count label only changes at the next maintenance.
        init();
    }

    std::vector<engine::ui::RectTransform*> blocks;

private:
    void init() {
        label_ = p_.block->getComponent<engine::ui::Text>();
        label_->setText("");
        blocks = {p_.block->getComponent<engine::ui::RectTransform>()};
        lines_ = counter_ = 0;
        next_ = 0;
        exception_ = -1;
        paused_ = false;
        messages_.clear();
    }

    // A block takes 11 lines. When it is full and another message waits, this returns, one step is
    // skipped, and the following call opens the next block. Thirty messages queued at once are
    // thus written as 11, 11 and 8 over steps 1, 3 and 5.
    void core() {
        for (; next_ < messages_.size(); ++next_) {
            // The check sits inside the loop, so a full block does not get an empty one below it
            // until there is a message to put there.
            if (lines_ > 10) {
                if (!paused_) {
                    wait_ = 1;
                    paused_ = true;
                    return;
                }
                // Taken before the new block is added, so the size is the index the block will
                // have.
                exception_ = static_cast<int>(blocks.size());
                auto& copy = e_.instantiate(*p_.block, &p_.content->gameObject());
                // The copy is made from the first block, which culling may have switched off, and
                // it brings that block's text along; both have to be reset.
                copy.setActive(true);
                auto* rect = copy.getComponent<engine::ui::RectTransform>();
                const auto* above = blocks.back();
                blocks.push_back(rect);
                rect->anchoredPosition.y = above->anchoredPosition.y - above->sizeDelta.y;
                label_ = copy.getComponent<engine::ui::Text>();
                label_->setText("");
                lines_ = 0;
                paused_ = false;
            }
            const auto& m = messages_[next_];
            std::string s;
            bool yellow = false;
            // Bytes 33 to 126 are written as they are, all others as a number in yellow, the space
            // included. A run of such bytes shares one tag: "a  b" becomes a, then '32' twice
            // inside one yellow tag, then b.
            for (std::uint8_t byte : m.b) {
                if (byte >= 33 && byte <= 126) {
                    if (yellow) s += "</color>";
                    yellow = false;
                    s += static_cast<char>(byte);
                } else {
                    if (!yellow) s += "<color=yellow>";
                    yellow = true;
                    s += " '" + std::to_string(byte) + "' ";
                }
            }
            if (yellow) s += "</color>";
            // The channel is cut off, not rounded: 0.5 * 255 = 127.5 gives 127, written 7F.
            auto channel = [](float f) { return static_cast<int>(std::clamp(f, 0.0f, 1.0f) * 255); };
            label_->setText(label_->text() +
                            fmt::format("<color=#{:02X}{:02X}{:02X}><color=#557799>{:X} : </color>{}</color>\n\n",
                                        channel(m.color.r), channel(m.color.g), channel(m.color.b), counter_, s));
            // The number is written in hexadecimal, so the eleventh message is A. It runs on from
            // block to block, while lines_ starts again in each.
            ++counter_;
            ++lines_;
        }
    }

    engine::Engine& e_;
    PageParts p_;
    engine::ui::Text* label_ = nullptr;
    std::vector<NLogMessage> messages_;
    std::size_t next_ = 0;
    int lines_ = 0, counter_ = 0, exception_ = -1, a_ = 0, wait_ = 0, shownCount_ = 0;
    bool paused_ = false;
};

void expectSamePage(const PageParts& fast, const std::vector<engine::ui::RectTransform*>& fastBlocks,
                    const PageParts& plain, const std::vector<engine::ui::RectTransform*>& plainBlocks, int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // The sizes have to match before the loop, which indexes both lists by the first one's length.
    ASSERT_EQ(fastBlocks.size(), plainBlocks.size());
    for (std::size_t k = 0; k < fastBlocks.size(); ++k) {
        const auto& f = *fastBlocks[k];
        const auto& p = *plainBlocks[k];
        ASSERT_EQ(f.getComponent<engine::ui::Text>()->text(), p.getComponent<engine::ui::Text>()->text()) << k;
        // Positions and sizes are compared exactly, so the fast layout may not gather even small
        // rounding differences.
        ASSERT_EQ(f.anchoredPosition, p.anchoredPosition) << k;
        ASSERT_EQ(f.sizeDelta, p.sizeDelta) << k;
        ASSERT_EQ(f.gameObject().activeSelf(), p.gameObject().activeSelf()) << k;
    }
    ASSERT_EQ(fast.content->sizeDelta, plain.content->sizeDelta);
    ASSERT_EQ(fast.count->text(), plain.count->text());
    ASSERT_EQ(fast.title->gameObject().activeSelf(), plain.title->gameObject().activeSelf());
    ASSERT_EQ(fast.count->gameObject().activeSelf(), plain.count->gameObject().activeSelf());
}

TEST(LogPageFastPath, ReadsAsThePlainRulesAfterEveryStep) {
    // The log's state belongs to the class and not to an engine, so it is reset here and again at
    // the end to keep tests from affecting each other.
    logpagetest::resetClassStates();
    engine::Engine fastEngine, plainEngine;
    PageParts fast, plain;
    GameLog_Core* core = nullptr;
    {
        engine::Engine::BuildScope scope(fastEngine);
        fast = logpagetest::buildPage(fastEngine);
        core = &logpagetest::attachCore(fastEngine, fast);
    }
    {
        engine::Engine::BuildScope scope(plainEngine);
        plain = logpagetest::buildPage(plainEngine);
    }
    PlainPage model(plainEngine, plain);
    fastEngine.step(kStep);  // the page starts: its physics steps come from the next frame on

    std::mt19937 random(11);
    // The words include bytes on both sides of the printable range (tab, space, 7F), characters of
    // two and three bytes, text that looks like a tag, and an empty word.
    const std::vector<std::string> words = {"lap",   "a  b", "\t", "caf\xC3\xA9", "\xE6\x97\xA5", "<b>",
                                            "x\x7F", "",     " "};
    // Gives 0 to n - 1; n has to be above zero, as a remainder by zero is undefined.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 1500; ++step) {
        for (int n = pick(4); n > 0; --n) {
            std::string text;
            for (int w = pick(6); w > 0; --w) text += words[static_cast<std::size_t>(pick(9))] + " ";
            const engine::Color color{static_cast<float>(pick(5)) / 4, 0.5f, 1, 1};
            GameLog::Log(text, color);
            model.log(text, color);
        }
        if (step % 23 == 0) {
            // Scroll somewhere on the page, or past either end.
            const float y = static_cast<float>(pick(static_cast<int>(fast.content->sizeDelta.y) + 8000) - 4000);
            fast.content->anchoredPosition.y = plain.content->anchoredPosition.y = y;
        }
        // Portrait from step 700 and landscape again from 900, so the title and the count are both
        // hidden and brought back.
        if (step == 700 || step == 900) {
            const bool portrait = step == 700;
            for (auto* e : {&fastEngine, &plainEngine}) {
                e->application().screenWidth = portrait ? 720 : 1280;
                e->application().screenHeight = portrait ? 1280 : 720;
            }
        }
        // Both pages are cleared between the same two steps, with hundreds of steps left to fill
        // them again.
        if (step == 1100) {
            core->CLS();
            model.clear();
        }
        // The model changes its page before its engine steps, so the comparison sees both pages
        // after one full engine step.
        model.physicsStep();
        plainEngine.step(kStep);
        fastEngine.step(kStep);
        expectSamePage(fast, GameLog::AllTextOBJ, plain, model.blocks, step);
        // A failed ASSERT only leaves the helper it stands in, so the loop has to stop itself;
        // otherwise one difference would be reported again at each later step.
        if (::testing::Test::HasFatalFailure()) break;
    }
    // Guards against a run that compares almost nothing: about 1.5 messages a step over the 400
    // steps after the clear fill some 50 blocks.
    EXPECT_GT(model.blocks.size(), 20u);
    logpagetest::resetClassStates();
}

}  // namespace
