#pragma once
// The GUI's font atlas (regular and bold DejaVu Sans, baked by Dear ImGui), shared by the
// retained UI, the immediate-mode GUI and the 3D text meshes.

#include <imgui.h>

#include "engine/render/font.hpp"

namespace engine::platform {

struct GlyphAtlas {
    ImFont* regular = nullptr;
    ImFont* bold = nullptr;
    const Fonts* fonts = nullptr;  // the metrics the atlas was baked from

    // Adds the fonts to the current GUI context's atlas (the built-in font if a file is missing).
    void load(const Fonts& engineFonts);
    ImFont* font(bool boldStyle) const { return boldStyle ? bold : regular; }
    ImTextureID texture() const { return ImGui::GetIO().Fonts->TexID; }
};

// The baked size of the atlas fonts; drawing scales from it.
inline constexpr float kAtlasFontSize = 32;

}  // namespace engine::platform
