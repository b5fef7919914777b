/*
 * Lays out text on demand and derives its local block and world bounds from the result. bounds()
 * calls block(), which calls layout(), so an edited field takes effect at the next query.
 */
#include "engine/render/text_mesh.hpp"

#include "engine/core/engine.hpp"
#include "engine/render/matrix.hpp"

namespace engine {

const TextLayout& TextMesh::layout() const {
    // A new setting that affects the layout must be compared here and stored below, or stale
    // results are returned.
    if (laidOutText_ != text || laidOutSize_ != characterSize || laidOutRich_ != richText || laidOutColor_ != color) {
        TextLayoutSettings settings;
        settings.fontSize = characterSize;
        settings.color = color;
        settings.richText = richText;
        layout_.layout(engine().extension<Fonts>(), text, settings);
        laidOutText_ = text;
        laidOutSize_ = characterSize;
        laidOutRich_ = richText;
        laidOutColor_ = color;
    }
    return layout_;
}

TextMesh::Block TextMesh::block() const {
    const TextLayout& l = layout();
    // With a horizontal share of 0.5 and a width of 4, left is -2.
    return {-horizontalShare(anchor) * l.width(), verticalShare(anchor) * l.height(), l.width(), l.height()};
}

Bounds TextMesh::bounds() const {
    const Block b = block();
    const Bounds local{{b.left, b.top - b.height, 0}, {b.left + b.width, b.top, 0}};
    return transformBounds(local, localToWorldMatrix(transform()));
}

}  // namespace engine
