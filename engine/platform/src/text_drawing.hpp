#pragma once
// Draws laid-out text into a GUI draw list, shared by the retained UI and the immediate-mode GUI.

#include <string_view>

#include <imgui.h>

#include "engine/render/text_layout.hpp"
#include "glyph_atlas.hpp"

namespace engine::platform {

// `origin` is the block's top-left in screen pixels (y down); layout units times `scale` give
// pixels; lines sit in a box `boxWidth` layout units wide by the alignment's horizontal share.
void drawText(ImDrawList& list, const GlyphAtlas& atlas, std::string_view text, const TextLayout& layout, ImVec2 origin,
              float scale, float boxWidth, TextAnchor alignment);

ImU32 toImColor(Color c);

}  // namespace engine::platform
