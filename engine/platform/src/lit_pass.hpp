#pragma once
// The scene's surfaces in a view, lit: the opaque meshes, then (after the sky) the transparent
// ones far to near, and the 3D text meshes. It also sets what the lit programs read of the frame
// (the sun, the sky's light, the shadow map's fit) and of the view (the camera, the point lights
// nearest it, the fog).

#include <utility>
#include <vector>

#include "render_pass.hpp"

namespace engine::platform {

class LitPass : public RenderPass {
public:
    static constexpr int kMaxPointLights = 8;

    using RenderPass::RenderPass;
    // Both lit programs' uniforms of the frame; the one of single meshes is left in use.
    void setFrameUniforms();
    // Both lit programs' uniforms of the view; the one of single meshes is left in use.
    void setViewUniforms(const View& view);
    // The culled opaque meshes, with the lit program of single meshes in use.
    void drawOpaque(const View& view, FrameStats& stats);
    // The culled transparent meshes far to near, blended over what is drawn (blending is left on).
    void drawTransparent(const View& view, FrameStats& stats);
    // The text meshes in view, with the colour program in use.
    void drawTexts(const View& view, FrameStats& stats);

private:
    void drawMesh(const MeshRenderer& renderer, const std::shared_ptr<Mesh>& mesh, const Matrix4x4& viewProj,
                  FrameStats& stats);
    void drawText(const TextMesh& text, FrameStats& stats);
    void setPointLights(Vector3 eye);

    std::vector<std::pair<float, Light*>> nearLights_;
};

}  // namespace engine::platform
