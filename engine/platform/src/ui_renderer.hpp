#pragma once
// Draws the canvases of the retained user interface over the 3D scene, into the GUI's
// background draw list: images and panels, button tints, labels with rich text, clipped to
// their masks and scroll views. Each label keeps its own layout between frames.

#include <imgui.h>

#include "engine/core/engine.hpp"
#include "engine/ui/ui_tree.hpp"
#include "glyph_atlas.hpp"
#include "gpu_cache.hpp"

namespace engine::platform {

class UiRenderer {
public:
    UiRenderer(GpuCache& cache, const GlyphAtlas& atlas) : cache_(cache), atlas_(atlas) {}
    void draw(Engine& engine, int width, int height, ImDrawList& list);

private:
    void drawNode(const ui::UiNode& node, int height, ImDrawList& list);
    GpuCache& cache_;
    const GlyphAtlas& atlas_;
    ui::UiTree tree_;
};

}  // namespace engine::platform
