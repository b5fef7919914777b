#include "glyph_atlas.hpp"

namespace engine::platform {

namespace {

ImFont* addFont(const Fonts& fonts, FontStyle style) {
    ImGuiIO& io = ImGui::GetIO();
    const Font& metrics = fonts.get(style);
    if (metrics.path().empty()) return io.Fonts->AddFontDefault();
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 2;
    return io.Fonts->AddFontFromFileTTF(metrics.path().c_str(), kAtlasFontSize, &config,
                                        io.Fonts->GetGlyphRangesDefault());
}

}  // namespace

void GlyphAtlas::load(const Fonts& engineFonts) {
    fonts = &engineFonts;
    regular = addFont(engineFonts, FontStyle::Regular);
    bold = addFont(engineFonts, FontStyle::Bold);
    ImGui::GetIO().FontDefault = regular;
    // Built here rather than at the backend's first frame, so the zero-width characters can be
    // added as empty glyphs instead of drawing as the fallback '?'.
    ImGui::GetIO().Fonts->Build();
    for (ImFont* font : {regular, bold}) {
        for (const char32_t codepoint : Font::kZeroWidth)
            font->AddGlyph(nullptr, static_cast<ImWchar>(codepoint), 0, 0, 0, 0, 0, 0, 0, 0, 0);
        font->BuildLookupTable();
    }
}

}  // namespace engine::platform
