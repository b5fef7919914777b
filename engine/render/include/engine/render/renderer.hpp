#pragma once
// Base of the components that draw something in the 3D scene. A renderer draws while it is
// enabled and its object is active.

#include "engine/core/component.hpp"
#include "engine/render/bounds.hpp"

namespace engine {

class Renderer : public Behaviour {
public:
    // World-space box around what the renderer draws, read from the current transforms.
    virtual Bounds bounds() const = 0;
};

}  // namespace engine
