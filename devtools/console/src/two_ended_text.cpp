/*
 * Keeps one run of text inside a larger buffer, between begin_ and end_, with spare room on both
 * sides. Appending and prepending copy into that room, and only a side that is too short makes
 * grow move the text to a larger buffer.
 */
#include "devtools/console/two_ended_text.hpp"

#include <algorithm>
#include <cstring>

namespace Cindral {

void TwoEndedText::grow(std::size_t front, std::size_t back) {
    // Doubling the room on the side that ran out keeps the cost per byte constant.
    const std::size_t length = size();
    // With 10 bytes free in front, 30 wanted and a text of 100, the new front room is 30 + 164 =
    // 194; a side with enough room keeps what it has.
    const std::size_t frontRoom = std::max(front, begin_) + (front > begin_ ? length + 64 : 0);
    const std::size_t backRoom =
        std::max(back, buffer_.size() - end_) + (back > buffer_.size() - end_ ? length + 64 : 0);
    std::vector<char> larger(frontRoom + length + backRoom);
    if (length > 0) std::memcpy(larger.data() + frontRoom, buffer_.data() + begin_, length);
    buffer_.swap(larger);
    begin_ = frontRoom;
    end_ = frontRoom + length;
}

void TwoEndedText::append(std::string_view a, std::string_view b) {
    const std::size_t added = a.size() + b.size();
    if (buffer_.size() - end_ < added) grow(0, added);
    if (!a.empty()) std::memcpy(buffer_.data() + end_, a.data(), a.size());
    if (!b.empty()) std::memcpy(buffer_.data() + end_ + a.size(), b.data(), b.size());
    end_ += added;
}

void TwoEndedText::prepend(std::string_view a, std::string_view b) {
    const std::size_t added = a.size() + b.size();
    if (begin_ < added) grow(added, 0);
    begin_ -= added;
    if (!a.empty()) std::memcpy(buffer_.data() + begin_, a.data(), a.size());
    if (!b.empty()) std::memcpy(buffer_.data() + begin_ + a.size(), b.data(), b.size());
}

}  // namespace Cindral
