#pragma once
// A picture or a plain coloured panel filling its object's rectangle.

#include <memory>

#include "engine/core/component.hpp"
#include "engine/render/texture.hpp"

namespace engine::ui {

class Image : public BehaviourOf<Image> {
public:
    // Drawn stretched over the rectangle and tinted by `color`; without one, a plain panel.
    std::shared_ptr<Texture> sprite;
    Color color = Color::white();
    // Pointer events stop at the topmost raycast target under the pointer.
    bool raycastTarget = true;
};

}  // namespace engine::ui
