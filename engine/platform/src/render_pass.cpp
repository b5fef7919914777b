/*
 * Holds the GL objects and drawing steps that several passes share. init() has to succeed, with
 * the context current, before the rest is used. For lit drawing, useLit() picks the program that
 * setMaterial() and setModel() write to, and drawSeen() then sends the parts of a mesh in view.
 * For text and lines, useColor() sets the state and drawColorVertices() sends what the caller left
 * in `vertices`. GL state set here stays set, so each step counts on the ones before it.
 */
#include "render_pass.hpp"

#include <cstdint>

namespace engine::platform {

namespace {

// The sky's colours (linear values as written to the screen).
constexpr Color kZenith{0.23f, 0.45f, 0.80f, 1};
constexpr Color kHorizon{0.72f, 0.81f, 0.90f, 1};
constexpr Color kGroundHaze{0.50f, 0.56f, 0.52f, 1};

void setColor(GLint location, Color c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

// On failure `error` comes from the program's build and the uniform locations are left as they
// were.
bool buildLit(LitProgram& lit, const ShaderSource& source, GlslDialect dialect, std::string& error) {
    if (!lit.program.build(source, dialect, error)) return false;
    const ShaderProgram& p = lit.program;
    const auto at = [&p](const char* name) { return p.uniform(name); };
    // Filled by position: the names must follow the order of LitUniforms' fields. All are GLint,
    // so a swapped pair would compile and set the wrong uniform.
    lit.u = {at("uModel"),
             at("uModelNormal"),
             at("uViewProj"),
             at("uColor"),
             at("uEmissionColor"),
             at("uUnlit"),
             at("uMainTex"),
             at("uEmissionMap"),
             at("uShadowMap"),
             at("uShadowMatrix"),
             at("uShadowNormalOffset"),
             at("uShadowStrength"),
             at("uShadowTexel"),
             at("uShadowTaps"),
             at("uAmbientSky"),
             at("uAmbientGround"),
             at("uEye"),
             at("uFogDensity"),
             at("uFogGlow"),
             at("uPointCount"),
             at("uPointPosRange"),
             at("uPointColor")};
    lit.sky = SkyUniforms::of(p);
    return true;
}

}  // namespace

void setRgb(GLint location, Color c) { glUniform3f(location, c.r, c.g, c.b); }

SkyUniforms SkyUniforms::of(const ShaderProgram& p) {
    // In the order of SkyUniforms' fields, for the same reason as in buildLit().
    return {p.uniform("uSkyZenith"), p.uniform("uSkyHorizon"), p.uniform("uSkyGround"), p.uniform("uSunDirection"),
            p.uniform("uSunColor")};
}

void setSkyLight(const ShaderProgram& program, const SkyUniforms& u, const Sun& sun) {
    glUseProgram(program.id());
    setRgb(u.zenith, kZenith);
    setRgb(u.horizon, kHorizon);
    setRgb(u.ground, kGroundHaze);
    glUniform3f(u.sunDirection, sun.direction.x, sun.direction.y, sun.direction.z);
    setRgb(u.sunColor, sun.color);
}

const Material& materialOrDefault(const std::shared_ptr<Material>& material) {
    // Made once, at the first call. For a given material the reference is valid only while someone
    // keeps that material alive.
    static const Material kDefault;
    return material ? *material : kDefault;
}

FrameState::~FrameState() {
    // Ids stay zero until init() creates the objects, so after a failed build there is nothing to
    // delete.
    if (white) glDeleteTextures(1, &white);
    if (streamVbo_) glDeleteBuffers(1, &streamVbo_);
    if (streamVao) glDeleteVertexArrays(1, &streamVao);
}

bool FrameState::init(GlslDialect dialect, std::string& error) {
    // Stops at the first program that fails, so `error` is not overwritten by a later build.
    if (!buildLit(litMeshes, kLitShader, dialect, error) || !buildLit(litCopies, kLitCopiesShader, dialect, error) ||
        !color_.build(kColorShader, dialect, error))
        return false;
    colorViewProj_ = color_.uniform("uViewProj");
    colorTexture_ = color_.uniform("uTexture");

    // Opaque white, which setMaterial() binds where a material has no texture, so the sampler
    // always has one to read.
    const unsigned char whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &streamVao);
    glGenBuffers(1, &streamVbo_);
    glBindVertexArray(streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    // Nine floats, 36 bytes: position at byte 0, texture coordinates at 12, colour at 20. The
    // attributes must match ColorVertex, and each remembers the buffer bound when it is set.
    const GLsizei stride = sizeof(ColorVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(5 * sizeof(float)));
    // Unbound so that later attribute or index buffer calls do not change this vertex array.
    glBindVertexArray(0);
    return true;
}

void FrameState::useLit(const LitProgram& program) {
    glUseProgram(program.program.id());
    lit = &program;
}

void FrameState::setMaterial(const Material& m) {
    setColor(lit->u.color, m.color);
    setColor(lit->u.emissionColor, m.emissionColor);
    glUniform1i(lit->u.unlit, m.unlit ? 1 : 0);
    // Both textures are fetched before any is bound below, because a first use uploads the texture
    // and may change the bindings.
    const GLuint mainTex = cache.texture(m.mainTexture());
    const GLuint emission = cache.texture(m.getTexture(Material::kEmissionMap));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, emission ? emission : white);
    // Unit 0 comes second so that it is left active.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mainTex ? mainTex : white);
}

void FrameState::drawGeometry(const GpuCache::MeshBuffers& buffers, const Matrix4x4& model, const Material& m,
                              const Matrix4x4& viewProj, FrameStats& stats) {
    setMaterial(m);
    setModel(model);
    drawSeen(buffers, model, viewProj, stats);
}

void FrameState::setModel(const Matrix4x4& model) const {
    glUniformMatrix4fv(lit->u.model, 1, GL_FALSE, model.data());
    // Column c of the cofactors: the cross product of the other two columns, in turn.
    const Vector3 c[3] = {{model(0, 0), model(1, 0), model(2, 0)},
                          {model(0, 1), model(1, 1), model(2, 1)},
                          {model(0, 2), model(1, 2), model(2, 2)}};
    float cofactors[9];
    for (int i = 0; i < 3; ++i) {
        // Cofactors keep normals upright under uneven scale and need no division, so a flattened
        // model is no special case. A scale of (2, 1, 1) gives (1, 2, 2), the inverse's (0.5, 1,
        // 1) times the determinant 2. Lengths change with the scale.
        const Vector3 n = Vector3::cross(c[(i + 1) % 3], c[(i + 2) % 3]);
        cofactors[i * 3 + 0] = n.x, cofactors[i * 3 + 1] = n.y, cofactors[i * 3 + 2] = n.z;
    }
    glUniformMatrix3fv(lit->u.modelNormal, 1, GL_FALSE, cofactors);
}

// Gathers neighbouring visible stretches into one run and sends it when a gap appears. With four
// stretches of 96 indices and the third out of view, it draws 192 indices from 0, then 96 from
// 288.
void FrameState::drawSeen(const GpuCache::MeshBuffers& buffers, const Matrix4x4& model, const Matrix4x4& viewProj,
                          FrameStats& stats, const SunFootprint* footprint) {
    glBindVertexArray(buffers.vao);
    GLsizei first = 0, count = 0;
    const auto send = [&] {
        if (count == 0) return;
        // With an index buffer in the vertex array, the pointer argument is a byte offset: index
        // 96 is byte 384.
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * sizeof(GLuint)));
        ++stats.drawCalls;
        stats.triangles += count / 3;
        count = 0;
    };
    // A lone stretch is the whole mesh, which the caller has found in view.
    const bool cut = buffers.stretches.size() > 1;
    const auto seen = [&](const Bounds& box) {
        return visible(box, viewProj) && (!footprint || footprint->overlaps(box));
    };
    for (const GpuCache::Stretch& s : buffers.stretches) {
        // The box is moved to world space first, where both the view and the footprint are tested.
        if (cut && !seen(transformBounds(s.bounds, model))) {
            send();
        } else if (count > 0 && first + count == s.first) {
            count += s.count;
        } else {
            send();
            first = s.first;
            count = s.count;
        }
    }
    // The last run is still waiting when the loop ends.
    send();
}

void FrameState::useColor(const Matrix4x4& viewProj) const {
    glUseProgram(color_.id());
    glUniformMatrix4fv(colorViewProj_, 1, GL_FALSE, viewProj.data());
    glUniform1i(colorTexture_, 0);
    glActiveTexture(GL_TEXTURE0);
    // ImGui keeps its texture as an opaque handle; here it carries the GL texture name.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(atlas.texture())));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Culling stays off, blending on and depth writes off after this, so the caller must restore
    // them before drawing solid meshes or clearing depth.
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
}

void FrameState::drawColorVertices(GLenum mode, FrameStats& stats) {
    if (vertices.empty()) return;
    glBindVertexArray(streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    // A fresh store each time, so the driver need not wait for an earlier draw still reading the
    // old one. `vertices` is not cleared here; the caller does that before filling it again.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(ColorVertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
    ++stats.drawCalls;
    // Other modes, such as lines, count as a draw call only.
    if (mode == GL_TRIANGLES) stats.triangles += static_cast<int>(vertices.size() / 3);
}

// For passes with no programs or buffers of their own.
bool RenderPass::init(GlslDialect, std::string&) { return true; }

}  // namespace engine::platform
