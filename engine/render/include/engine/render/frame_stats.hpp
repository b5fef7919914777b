#pragma once
// Figures of one drawn frame.

namespace engine {

struct FrameStats {
    // Every draw call, the shadow map's included.
    int drawCalls = 0;
    // Draw calls of the sun's shadow map.
    int shadowDrawCalls = 0;
    int triangles = 0;
    int cameras = 0;
    // Mesh renderers drawn (after culling), summed over the cameras.
    int meshesDrawn = 0;
};

}  // namespace engine
