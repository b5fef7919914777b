#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace devserver {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// The words of a made-up ad: a neutral brand, the label as its line and a call to action.
struct CreativeCopy {
    std::string_view brand;
    std::string_view line;
    std::string_view action;
};
CreativeCopy creativeCopy(std::string_view label);

// A made-up ad as PNG bytes: width × height pixels of the background colour in a light frame,
// the words of creativeCopy(label) in block letters and nothing else (never its size): the brand
// small, the line as large as fits, the call to action on a light button; side by side on a
// banner far wider than tall, stacked on any other shape. The label is printable ASCII; sizes
// from 1 × 1 up (tiny ones are only the background).
std::string drawCreativePng(int width, int height, std::string_view label, Rgb background);

// A made-up square icon as PNG bytes: size × size pixels of the background colour with the label
// (a letter or two, printable ASCII) in block letters as large as fits, centred.
std::string drawIconPng(int size, std::string_view label, Rgb background);

// A 1 × 1 transparent PNG, the impression pixel's reply.
std::string transparentPixelPng();

}  // namespace devserver
