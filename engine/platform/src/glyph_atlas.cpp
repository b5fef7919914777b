#include "glyph_atlas.hpp"

namespace engine::platform {

namespace {

ImFont* addFont(FontStyle style) {
    ImGuiIO& io = ImGui::GetIO();
    const Font& metrics = Font::get(style);
    if (metrics.path().empty()) return io.Fonts->AddFontDefault();
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 2;
    return io.Fonts->AddFontFromFileTTF(metrics.path().c_str(), kAtlasFontSize, &config,
                                        io.Fonts->GetGlyphRangesDefault());
}

}  // namespace

void GlyphAtlas::load() {
    regular = addFont(FontStyle::Regular);
    bold = addFont(FontStyle::Bold);
    ImGui::GetIO().FontDefault = regular;
}

}  // namespace engine::platform
