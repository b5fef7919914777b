/*
 * Sends laid-out text to a draw list, one AddText call per visible run, scaling layout units to
 * pixels as it goes. Run offsets index into the text, so it must be the string the layout was made
 * from.
 */
#include "text_drawing.hpp"

#include <algorithm>

namespace engine::platform {

ImU32 toImColor(Color c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                                 std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)));
}

void drawText(ImDrawList& list, const GlyphAtlas& atlas, std::string_view text, const TextLayout& layout, ImVec2 origin,
              float scale, float boxWidth, TextAnchor alignment) {
    for (const TextLine& line : layout.lines()) {
        const float offset = (boxWidth - line.width) * horizontalShare(alignment);
        for (size_t r = line.firstRun; r < line.firstRun + line.runCount; ++r) {
            const PlacedRun& run = layout.runs()[r];
            if (run.color.a <= 0) continue;
            const char* begin = text.data() + run.offset;
            list.AddText(atlas.font(run.bold), run.size * scale,
                         ImVec2(origin.x + (run.x + offset) * scale, origin.y + run.y * scale), toImColor(run.color),
                         begin, begin + run.length);
        }
    }
}

}  // namespace engine::platform
