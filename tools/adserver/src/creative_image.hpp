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

// A made-up banner as PNG bytes: width × height pixels of the background colour in a light
// frame, the label above the size ("728x90") in block letters, each line as large as fits.
// The label is printable ASCII; sizes from 1 × 1 up (tiny ones are only the background).
std::string drawCreativePng(int width, int height, std::string_view label, Rgb background);

// A made-up square icon as PNG bytes: size × size pixels of the background colour with the label
// (a letter or two, printable ASCII) in block letters as large as fits, centred.
std::string drawIconPng(int size, std::string_view label, Rgb background);

// A 1 × 1 transparent PNG, the impression pixel's reply.
std::string transparentPixelPng();

}  // namespace devserver
