#pragma once
// Behind everything a camera that clears to the sky sees: the scene's backdrops round the camera,
// out at its far distance (fogged as far as they stand), then the sky dome over what is left.

#include "render_pass.hpp"

namespace engine::platform {

class SkyPass : public RenderPass {
public:
    using RenderPass::RenderPass;
    [[nodiscard]] bool init(GlslDialect dialect, std::string& error) override;
    // The sky's colours and the sun, once a frame.
    void setLight() const;
    // Leaves the sky program in use.
    void draw(const View& view, FrameStats& stats);

private:
    void drawBackdrops(const View& view, FrameStats& stats);

    ShaderProgram sky_;
    SkyUniforms light_{};
    GLint inverseViewProj_ = -1, eye_ = -1;
};

}  // namespace engine::platform
