#pragma once
// The sun's shadow map: drawn once a frame for the main camera's near view, from the casters whose
// shadows can fall in it (with a mesh filter's coarse mesh where it has one), and fitted into the
// frame state for the lit programs to read.

#include "culling_pass.hpp"
#include "render_pass.hpp"

namespace engine::platform {

class ShadowPass : public RenderPass {
public:
    ShadowPass(FrameState& frame, CullingPass& culling) : RenderPass(frame), culling_(culling) {}
    ~ShadowPass() override;
    // The programs and the map at the frame state's settings; without a complete framebuffer the
    // frames draw no shadows.
    [[nodiscard]] bool init(GlslDialect dialect, std::string& error) override;
    // The map's texture at the frame state's size, when that changed.
    void resize();
    bool ready() const { return fbo_ != 0; }
    // The map for `camera` seen at `aspect`.
    void draw(const Camera& camera, float aspect, FrameStats& stats);

private:
    struct Program {
        ShaderProgram program;
        GLint modelViewProj = -1;
    };
    void makeMap();

    CullingPass& culling_;
    Program meshes_, copies_;
    GLuint fbo_ = 0;
};

}  // namespace engine::platform
