#pragma once
// Text that grows at both ends and stays one contiguous piece: adding n bytes at either end
// costs O(n) amortised, however long the text already is (spare room is kept at both ends).

#include <cstddef>
#include <string_view>
#include <vector>

namespace Cindral {

class TwoEndedText {
public:
    std::string_view view() const { return {buffer_.data() + begin_, end_ - begin_}; }
    std::size_t size() const { return end_ - begin_; }
    bool empty() const { return begin_ == end_; }

    // The text becomes text + a + b.
    void append(std::string_view a, std::string_view b);
    // The text becomes a + b + text.
    void prepend(std::string_view a, std::string_view b);

private:
    // Moves the text into a larger buffer with at least `front` free bytes before it and `back` after.
    void grow(std::size_t front, std::size_t back);

    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
};

}  // namespace Cindral
