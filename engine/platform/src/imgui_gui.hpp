#pragma once
// The immediate-mode GUI facade (engine/ui/gui.hpp) drawn with Dear ImGui. Boxes outside a
// scroll view go to a full-screen host window that takes no input; each scroll view is a window
// of its own that scrolls with the pointer's wheel.

#include <vector>

#include <imgui.h>

#include "engine/render/text_layout.hpp"
#include "engine/ui/gui.hpp"
#include "glyph_atlas.hpp"
#include "gpu_cache.hpp"

namespace engine::platform {

class ImGuiBackend final : public gui::GuiBackend {
public:
    ImGuiBackend(GpuCache& cache, const GlyphAtlas& atlas) : cache_(cache), atlas_(atlas) {}

    // Opens the host window over a screen of `width` x `height` pixels.
    void beginPass(int width, int height);
    // Closes scroll views left open and the host window.
    void endPass();

    void box(const Rect& position, std::string_view text, const gui::GUIStyle& style) override;
    Vector2 beginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect,
                            bool alwaysShowHorizontal, bool alwaysShowVertical) override;
    void endScrollView() override;

private:
    GpuCache& cache_;
    const GlyphAtlas& atlas_;
    TextLayout layout_;
    // Screen position of the current coordinate origin: the host's or a scroll view's content.
    std::vector<ImVec2> origins_;
    // Scroll position each scroll view of the pass returned last frame, by call order.
    std::vector<Vector2> lastScroll_;
    int viewIndex_ = 0;
};

}  // namespace engine::platform
