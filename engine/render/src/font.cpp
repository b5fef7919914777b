/*
 * Supplies character widths and the ascent as shares of the text size, so one table serves every
 * size. Loading maps a font file, copies 256 advances out of it and unmaps it on return, so a Font
 * keeps no pointer into the file. When a file cannot be used, Fonts falls back to fixed widths,
 * and measuring still works.
 */
#include "engine/render/font.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// A private copy of the font reader (it is only asked for metrics here), so a headless program
// needs no stb library.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include "engine/core/engine.hpp"

namespace engine {

std::string Font::defaultPath(FontStyle style) {
    return style == FontStyle::Bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                    : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// Only a missing regular font is logged; a missing bold one is replaced silently. Afterwards
// neither pointer is null.
Fonts::Fonts(Engine& engine)
    : regular_(Font::fromFile(Font::defaultPath(FontStyle::Regular))),
      bold_(Font::fromFile(Font::defaultPath(FontStyle::Bold))) {
    if (!regular_) {
        logWarning(engine.log(),
                   "Font: " + Font::defaultPath(FontStyle::Regular) + " not found; text uses fixed-width metrics");
        regular_ = Font::fixedWidth();
    }
    if (!bold_) bold_ = Font::fixedWidth();
}

std::unique_ptr<Font> Font::fixedWidth() {
    std::unique_ptr<Font> f(new Font());
    // Half the text size per character: at size 14 a letter advances 7 and a tab 28.
    f->advances_.fill(0.5f);
    return f;
}

namespace {

// A font file mapped read-only: the metrics read a few of its pages, not the whole file.
class MappedFile {
public:
    // Any failure leaves data_ null, which is how fromFile learns of it.
    explicit MappedFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            // The mapping stays valid after the descriptor is closed below.
            void* at = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                data_ = static_cast<const unsigned char*>(at);
                size_ = static_cast<size_t>(st.st_size);
            }
        }
        ::close(fd);
    }
    // A copy would unmap the same pages a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
    }
    const unsigned char* data() const { return data_; }

private:
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace

std::unique_ptr<Font> Font::fromFile(const std::string& path) {
    const MappedFile file(path);
    const unsigned char* data = file.data();
    stbtt_fontinfo info;
    if (!data || stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)) == 0) return nullptr;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // Descent is negative below the baseline: 1900 and -500 give a height of 2400 font units,
    // which becomes size 1. A height of zero or less could not be divided by.
    if (ascent - descent <= 0) return nullptr;
    std::unique_ptr<Font> f(new Font());
    const float perSize = 1.0f / static_cast<float>(ascent - descent);
    f->ascentShare_ = static_cast<float>(ascent) * perSize;
    for (char32_t c = 0; c < 256; ++c) {
        int adv = 0, lsb = 0;
        // Codes that drawable replaces are stored with the width of '?'.
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(drawable(c)), &adv, &lsb);
        f->advances_[c] = static_cast<float>(adv) * perSize;
    }
    f->path_ = path;
    return f;
}

Font::~Font() = default;

char32_t Font::drawable(char32_t codepoint) {
    // The result never exceeds 0xFF, which keeps it a valid index into the 256 advances.
    return (codepoint < 0x20 || (codepoint >= 0x7F && codepoint < 0xA0) || codepoint > 0xFF) ? U'?' : codepoint;
}

float Font::advance(char32_t codepoint, float size) const {
    // A tab is four spaces wide, as the GUI draws it.
    if (codepoint == '\t') return advances_[' '] * 4 * size;
    // Tested before drawable, which could otherwise turn such a code point into a '?' with a
    // width.
    if (zeroWidth(codepoint)) return 0;
    return advances_[drawable(codepoint)] * size;
}

}  // namespace engine
