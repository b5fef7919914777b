#include "creative_image.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_easy_font.h>
#include <stb_image_write.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace devserver {

namespace {

// An RGB canvas, rows from the top.
class Canvas {
public:
    Canvas(int width, int height, Rgb fill)
        : width_(width),
          height_(height),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        fillRect(0, 0, width, height, fill);
    }

    // Fills [x0, x1) × [y0, y1), clipped to the canvas.
    void fillRect(int x0, int y0, int x1, int y1, Rgb colour) {
        for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) {
                const std::size_t at =
                    (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
                pixels_[at] = colour.r;
                pixels_[at + 1] = colour.g;
                pixels_[at + 2] = colour.b;
            }
        }
    }

    // Draws text at the largest whole scale whose ink fits the box, centred in it.
    void drawText(std::string_view text, int boxX, int boxY, int boxWidth, int boxHeight, Rgb colour) {
        // stb's easy font writes 4 vertices of 16 bytes per quad, at most about 1000 bytes a character.
        std::vector<char> vertices(text.size() * 1024 + 64);
        std::string zeroEnded(text);
        const int quads =
            stb_easy_font_print(0, 0, zeroEnded.data(), nullptr, vertices.data(), static_cast<int>(vertices.size()));
        struct Quad {
            float x0, y0, x1, y1;
        };
        std::vector<Quad> boxes;
        float inkWidth = 0;
        float inkHeight = 0;
        for (int q = 0; q < quads; ++q) {
            float corner[4][4];  // x, y, z, colour bytes: the first two of each of the 4 vertices
            std::memcpy(corner, vertices.data() + static_cast<std::ptrdiff_t>(q) * 64, sizeof corner);
            const Quad box{corner[0][0], corner[0][1], corner[2][0], corner[2][1]};
            inkWidth = std::max(inkWidth, box.x1);
            inkHeight = std::max(inkHeight, box.y1);
            boxes.push_back(box);
        }
        if (boxes.empty()) {
            return;
        }
        const int scale = static_cast<int>(
            std::min(static_cast<float>(boxWidth) / inkWidth, static_cast<float>(boxHeight) / inkHeight));
        if (scale < 1) {
            return;
        }
        const int left = boxX + (boxWidth - static_cast<int>(inkWidth) * scale) / 2;
        const int top = boxY + (boxHeight - static_cast<int>(inkHeight) * scale) / 2;
        for (const Quad& box : boxes) {
            fillRect(left + static_cast<int>(box.x0) * scale, top + static_cast<int>(box.y0) * scale,
                     left + static_cast<int>(box.x1) * scale, top + static_cast<int>(box.y1) * scale, colour);
        }
    }

    std::string png() const {
        std::string bytes;
        const auto append = [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
        };
        if (!stbi_write_png_to_func(append, &bytes, width_, height_, 3, pixels_.data(), width_ * 3)) {
            throw std::runtime_error(fmt::format("cannot encode a {}x{} PNG", width_, height_));
        }
        return bytes;
    }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace

CreativeCopy creativeCopy(std::string_view label) { return {"EXAMPLE & CO.", label, "SHOP NOW >"}; }

std::string drawCreativePng(int width, int height, std::string_view label, Rgb background) {
    constexpr Rgb kInk{255, 255, 255};
    Canvas canvas(width, height, background);
    const int frame = std::max(1, std::min(width, height) / 30);
    canvas.fillRect(0, 0, width, frame, kInk);
    canvas.fillRect(0, height - frame, width, height, kInk);
    canvas.fillRect(0, 0, frame, height, kInk);
    canvas.fillRect(width - frame, 0, width, height, kInk);

    const CreativeCopy copy = creativeCopy(label);
    const int margin = frame * 3;
    const int innerWidth = width - 2 * margin, innerHeight = height - 2 * margin;
    // The call to action: a light button with the words in the background colour.
    const auto button = [&](int x, int y, int w, int h) {
        canvas.fillRect(x, y, x + w, y + h, kInk);
        const int pad = std::max(1, h / 6);
        canvas.drawText(copy.action, x + pad, y + pad, w - 2 * pad, h - 2 * pad, background);
    };
    if (width >= 4 * height) {
        // A banner: brand over the line on the left, the button on the right.
        const int textWidth = innerWidth * 7 / 10, gap = innerWidth / 20;
        canvas.drawText(copy.brand, margin, margin, textWidth, innerHeight / 3, kInk);
        canvas.drawText(copy.line, margin, margin + innerHeight / 3, textWidth, innerHeight * 2 / 3, kInk);
        button(margin + textWidth + gap, margin + innerHeight / 6, innerWidth - textWidth - gap, innerHeight * 2 / 3);
        return canvas.png();
    }
    // Stacked: the brand on top, the line in the middle, the button below.
    const int brandHeight = innerHeight / 7, lineTop = margin + brandHeight + innerHeight / 14;
    const int buttonHeight = innerHeight / 6, lineHeight = innerHeight - (lineTop - margin) - buttonHeight * 3 / 2;
    canvas.drawText(copy.brand, margin, margin, innerWidth, brandHeight, kInk);
    canvas.drawText(copy.line, margin, lineTop, innerWidth, lineHeight, kInk);
    button(margin + innerWidth / 6, margin + innerHeight - buttonHeight, innerWidth * 2 / 3, buttonHeight);
    return canvas.png();
}

std::string drawIconPng(int size, std::string_view label, Rgb background) {
    constexpr Rgb kInk{255, 255, 255};
    Canvas canvas(size, size, background);
    const int margin = std::max(1, size / 8);
    canvas.drawText(label, margin, margin, size - 2 * margin, size - 2 * margin, kInk);
    return canvas.png();
}

std::string transparentPixelPng() {
    const std::uint8_t clear[4] = {0, 0, 0, 0};
    std::string bytes;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    stbi_write_png_to_func(append, &bytes, 1, 1, 4, clear, 4);
    return bytes;
}

}  // namespace devserver
