#pragma once
// Marks the mesh renderers on its object as a backdrop: distant scenery (hills, a skyline) that
// every camera clearing to the sky draws round itself, out at its far distance, behind everything
// else and hazed by the fog as far as it stands. It is never culled, casts no shadow and is left
// off maps; the object's height is the backdrop's foot, its place across and its turn are ignored.

#include "engine/core/component.hpp"

namespace engine {

class Backdrop : public ComponentOf<Backdrop, Component> {
public:
    // The mesh's unit across (x and z) reaches this share of the camera's far distance.
    float farShare = 0.9f;
    // The mesh's heights are metres at this reach or beyond; nearer in they shrink with it.
    float fullHeightReach = 900;
};

}  // namespace engine
