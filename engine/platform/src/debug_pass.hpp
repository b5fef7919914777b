#pragma once
// What a view shows when asked, for scenes under work: the solid colliders (boxes and wheels,
// for scenes that have physics but no meshes yet) and the physics world's debug lines.

#include <memory>

#include "render_pass.hpp"

namespace engine::platform {

class DebugPass : public RenderPass {
public:
    using RenderPass::RenderPass;
    [[nodiscard]] bool init(GlslDialect dialect, std::string& error) override;
    // The colliders of the frame state, lit, with the lit program of single meshes in use.
    void drawColliders(const View& view, FrameStats& stats);
    // The lines drawn in `engine`'s physics world this frame, with the colour program in use.
    void drawLines(const Engine& engine, FrameStats& stats);

private:
    std::shared_ptr<Mesh> unitCube_, unitWheel_;
    Material colliderMaterial_;
};

}  // namespace engine::platform
