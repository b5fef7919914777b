#pragma once
// Text drawn in the 3D scene on the object's local x-y plane, readable from the object's -z side
// (the side a billboard faces). One line of text is `characterSize` local units high.

#include <string>

#include "engine/render/renderer.hpp"
#include "engine/render/text_layout.hpp"

namespace engine {

class TextMesh : public ComponentOf<TextMesh, Renderer> {
public:
    std::string text;
    float characterSize = 1;
    // The point of the text block that sits at the object's origin; lines align the same way.
    TextAnchor anchor = TextAnchor::UpperLeft;
    Color color = Color::white();
    bool richText = true;

    // The text block in local units: x right, y up, origin at the anchor point.
    struct Block {
        float left, top, width, height;
    };
    Block block() const;
    // The laid-out text (positions in local units, y down from the block's top).
    const TextLayout& layout() const;
    // The block's box in world space; empty text gives an empty box at the object's position.
    Bounds bounds() const override;

private:
    mutable TextLayout layout_;
    mutable std::string laidOutText_;
    mutable float laidOutSize_ = -1;
    mutable bool laidOutRich_ = true;
    mutable Color laidOutColor_;
};

}  // namespace engine
