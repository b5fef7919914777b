#pragma once
// Instanced copies in a view: one draw call for the near copies of each MeshInstances and one
// more for its far copies when it has a plainer far mesh for them; only the copies in view are
// sent. Maps leave them out.

#include "culling_pass.hpp"
#include "render_pass.hpp"

namespace engine::platform {

class InstancedPass : public RenderPass {
public:
    InstancedPass(FrameState& frame, CullingPass& culling) : RenderPass(frame), culling_(culling) {}
    // Leaves the lit program of single meshes in use.
    void draw(const View& view, FrameStats& stats);

private:
    void drawCopies(const MeshInstances& copies, const View& view, FrameStats& stats);

    CullingPass& culling_;
};

}  // namespace engine::platform
