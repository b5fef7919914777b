/*
 * Walks the UI tree and turns each node with an active image or a non-empty active label into draw
 * commands. Within a node the image goes first, so the label lies on top of it. Commands are
 * appended in the tree's visiting order, so later nodes cover earlier ones.
 */
#include "ui_renderer.hpp"

#include "engine/render/text_layout.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "text_drawing.hpp"

namespace engine::platform {

namespace {

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

void UiRenderer::draw(Engine& engine, int width, int height, ImDrawList& list) {
    tree_.forEach(engine, width, height, [&](const ui::UiNode& node) { drawNode(node, height, list); });
}

void UiRenderer::drawNode(const ui::UiNode& node, int height, ImDrawList& list) {
    const auto* image = node.object.getComponent<ui::Image>();
    const auto* label = node.object.getComponent<ui::Text>();
    const bool showImage = image && image->isActiveAndEnabled();
    const bool showText = label && label->isActiveAndEnabled() && !label->text().empty();
    if (!showImage && !showText) return;

    // Canvas units (y up) to screen pixels (y down).
    const float s = node.scale;
    const auto h = static_cast<float>(height);
    // Flipping y makes yMax the top edge: at height 600 and scale 2, a rect from y 50 to 100 spans
    // pixels 400 to 500.
    const ImVec2 p0(node.rect.xMin() * s, h - node.rect.yMax() * s);
    const ImVec2 p1(node.rect.xMax() * s, h - node.rect.yMin() * s);
    // Passing true intersects this with the clip already in force. Every path below must reach
    // PopClipRect.
    list.PushClipRect(ImVec2(node.clip.xMin() * s, h - node.clip.yMax() * s),
                      ImVec2(node.clip.xMax() * s, h - node.clip.yMin() * s), true);
    if (showImage) {
        Color color = image->color;
        if (const auto* button = node.object.getComponent<ui::Button>(); button && button->isActiveAndEnabled())
            color = multiply(color, button->tint());
        // The v coordinate runs from 1 at the top to 0 at the bottom, as GL textures start at the
        // bottom row. Texture name 0 gives a plain filled rectangle.
        if (const GLuint texture = cache_.texture(image->sprite))
            list.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), p0, p1, ImVec2(0, 1),
                          ImVec2(1, 0), toImColor(color));
        else list.AddRectFilled(p0, p1, toImColor(color));
    }
    if (showText) {
        const TextLayout& layout = label->layout(*atlas_.fonts, node.rect.width);
        // Negative when the text is taller than its box; any vertical share above 0 then lifts the
        // origin above the box's top.
        const float free = node.rect.height - layout.height();
        const ImVec2 origin(p0.x, p0.y + free * verticalShare(label->alignment) * s);
        drawText(list, atlas_, label->text(), layout, origin, s, node.rect.width, label->alignment);
    }
    list.PopClipRect();
}

}  // namespace engine::platform
