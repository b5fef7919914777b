/*
 * Feeds both lit programs their uniforms, then draws a view's culled meshes and its 3D text. The
 * frame's uniforms also fix the texture units and bind the shadow map; the view's add the camera,
 * the fog and the nearest point lights. The draw methods read their lists from the shared frame
 * state, get mesh buffers from the GPU cache and add to the frame's counters. They draw with
 * whatever program is in use, so the caller must have chosen the lit one for meshes and the colour
 * one for text.
 */
#include "lit_pass.hpp"

#include <algorithm>

namespace engine::platform {

namespace {

// The light the sky throws, from above and from the ground.
constexpr Color kAmbientSky{0.36f, 0.41f, 0.50f, 1};
constexpr Color kAmbientGround{0.20f, 0.21f, 0.15f, 1};
// Fog per metre: about a quarter of the colour is haze at 250 m, two thirds at 900 m.
constexpr float kFogDensity = 0.0012f;
// How dark full shadow is: the share of the sun's light it takes away.
constexpr float kShadowStrength = 0.85f;

}  // namespace

void LitPass::setFrameUniforms() {
    // litMeshes comes last so that it is still the current program after the loop, in step with
    // the `lit` pointer set below.
    for (const LitProgram* lit : {&frame_.litCopies, &frame_.litMeshes}) {
        const LitUniforms& u = lit->u;
        // This also makes the program current. The glUniform calls below write to the current
        // program, so it has to come first.
        setSkyLight(lit->program, lit->sky, frame_.sun);
        glUniform1i(u.mainTex, 0);
        glUniform1i(u.emissionMap, 1);
        glUniform1i(u.shadowMap, 2);
        setRgb(u.ambientGround, kAmbientGround);
        setRgb(u.ambientSky, kAmbientSky);
        glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, frame_.shadowLookup.data());
        // Zero strength turns shadows off when no map was drawn this frame, whatever the texture
        // holds.
        glUniform1f(u.shadowStrength, frame_.shadowsDrawn ? kShadowStrength : 0.0f);
        // One and a half shadow texels in world units, so the offset follows the map's fit: a
        // texel of 0.1 gives 0.15.
        glUniform1f(u.shadowNormalOffset, frame_.shadowTexelWorld * 1.5f);
        glUniform2f(u.shadowTexel, 1.0f / static_cast<float>(frame_.shadowMapSize),
                    1.0f / static_cast<float>(frame_.shadowMapSize));
        glUniform1i(u.shadowTaps, frame_.settings.shadowTaps);
        glUniform1i(u.fogGlow, frame_.settings.fogGlow ? 1 : 0);
    }
    frame_.lit = &frame_.litMeshes;
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, frame_.shadowTexture);
    // Unit 0 becomes active again so that a later bind does not replace the shadow map on unit 2.
    glActiveTexture(GL_TEXTURE0);
}

void LitPass::setViewUniforms(const View& view) {
    for (const LitProgram* lit : {&frame_.litCopies, &frame_.litMeshes}) {
        glUseProgram(lit->program.id());
        glUniformMatrix4fv(lit->u.viewProj, 1, GL_FALSE, view.viewProj.data());
        glUniform3f(lit->u.eye, view.eye.x, view.eye.y, view.eye.z);
        glUniform1f(lit->u.fogDensity, view.sky ? kFogDensity : 0.0f);
    }
    // Ends with litMeshes in use, which the pointer below must match.
    setPointLights(view.eye);
    frame_.lit = &frame_.litMeshes;
}

void LitPass::drawOpaque(const View& view, FrameStats& stats) {
    for (const auto& [r, mesh] : frame_.opaque) drawMesh(*r, *mesh, view.viewProj, stats);
}

void LitPass::drawTransparent(const View& view, FrameStats& stats) {
    if (frame_.transparent.empty()) return;
    // Blending depends on order, so the farthest is drawn first. The shared list itself is
    // reordered.
    std::sort(frame_.transparent.begin(), frame_.transparent.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are still tested against depth but do not write it, so they cannot hide
    // one another.
    glDepthMask(GL_FALSE);
    // Each renderer listed must have a MeshFilter, as it is used here without a check.
    for (const auto& [distance, r] : frame_.transparent)
        drawMesh(*r, r->getComponent<MeshFilter>()->mesh, view.viewProj, stats);
    // Depth writes must come back on: later opaque draws need them, and glClear leaves the depth
    // buffer untouched while they are off.
    glDepthMask(GL_TRUE);
}

void LitPass::drawTexts(const View& view, FrameStats& stats) {
    for (const TextMesh* t : frame_.texts)
        if (visible(t->bounds(), view.viewProj)) drawText(*t, stats);
}

void LitPass::setPointLights(Vector3 eye) {
    nearLights_.clear();
    for (Light* l : frame_.lights)
        if (l->type != LightType::Directional)
            nearLights_.emplace_back(Vector3::distance(eye, l->transform().position()), l);
    // The setting is held to 0 to 8, then to the lights there are: 20 lights with a setting of 12
    // give 8, 3 lights give 3.
    const size_t count =
        std::min(nearLights_.size(), static_cast<size_t>(std::clamp(frame_.settings.pointLights, 0, kMaxPointLights)));
    // Only the first `count` entries need to be in order; the rest stay unsorted.
    std::partial_sort(nearLights_.begin(), nearLights_.begin() + static_cast<std::ptrdiff_t>(count), nearLights_.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    // Zero-filled and sent whole, so slots past `count` hold zeros and not an earlier view's
    // lights.
    float posRange[kMaxPointLights * 4] = {};
    float colors[kMaxPointLights * 3] = {};
    for (size_t i = 0; i < count; ++i) {
        const Light& l = *nearLights_[i].second;
        const Vector3 p = l.transform().position();
        posRange[i * 4 + 0] = p.x, posRange[i * 4 + 1] = p.y, posRange[i * 4 + 2] = p.z;
        posRange[i * 4 + 3] = std::max(l.range, 0.001f);
        colors[i * 3 + 0] = l.color.r * l.intensity, colors[i * 3 + 1] = l.color.g * l.intensity;
        colors[i * 3 + 2] = l.color.b * l.intensity;
    }
    // The lit program of single meshes is left in use.
    for (const LitProgram* lit : {&frame_.litCopies, &frame_.litMeshes}) {
        glUseProgram(lit->program.id());
        glUniform1i(lit->u.pointCount, static_cast<GLint>(count));
        glUniform4fv(lit->u.pointPosRange, kMaxPointLights, posRange);
        glUniform3fv(lit->u.pointColor, kMaxPointLights, colors);
    }
}

void LitPass::drawMesh(const MeshRenderer& r, const std::shared_ptr<Mesh>& mesh, const Matrix4x4& viewProj,
                       FrameStats& stats) {
    const auto* buffers = frame_.cache.mesh(mesh);
    if (!buffers) return;
    frame_.drawGeometry(*buffers, localToWorldMatrix(r.transform()), materialOrDefault(r.sharedMaterial()), viewProj,
                        stats);
    ++stats.meshesDrawn;
}

// Builds two triangles per visible glyph, already in world space, so a whole text goes out in one
// draw call whatever its fonts, sizes and colours.
void LitPass::drawText(const TextMesh& text, FrameStats& stats) {
    const TextLayout& layout = text.layout();
    const TextMesh::Block block = text.block();
    const Matrix4x4 model = localToWorldMatrix(text.transform());
    frame_.vertices.clear();
    for (const TextLine& line : layout.lines()) {
        const float lineOffset = (block.width - line.width) * horizontalShare(text.anchor);
        for (size_t r = line.firstRun; r < line.firstRun + line.runCount; ++r) {
            const PlacedRun& run = layout.runs()[r];
            const ImFont* font = frame_.atlas.font(run.bold);
            const Font& metrics = frame_.atlas.fonts->get(run.bold ? FontStyle::Bold : FontStyle::Regular);
            // Glyph boxes are in the font's own size; a run of size 24 from a font of 48 scales
            // them by 0.5.
            const float scale = run.size / font->FontSize;
            const std::string_view chars = std::string_view(text.text).substr(run.offset, run.length);
            float pen = run.x + lineOffset;
            for (size_t pos = 0; pos < chars.size();) {
                // decodeUtf8 moves `pos` past the character; the loop has no other step.
                const char32_t cp = decodeUtf8(chars, pos);
                if (Font::zeroWidth(cp)) continue;
                // Characters beyond 0xFFFF are drawn as a question mark, since ImWchar may have
                // only 16 bits.
                const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(cp <= 0xFFFF ? cp : U'?'));
                if (g && g->Visible) {
                    const auto corner = [&](float gx, float gy, float u, float v) {
                        // Layout and glyph heights grow downwards while the model's y grows
                        // upwards, hence the subtraction.
                        const Vector3 p = model.multiplyPoint3x4(
                            {block.left + pen + gx * scale, block.top - (run.y + gy * scale), 0});
                        return ColorVertex{p.x, p.y, p.z, u, v, run.color.r, run.color.g, run.color.b, run.color.a};
                    };
                    const ColorVertex tl = corner(g->X0, g->Y0, g->U0, g->V0), tr = corner(g->X1, g->Y0, g->U1, g->V0);
                    const ColorVertex bl = corner(g->X0, g->Y1, g->U0, g->V1), br = corner(g->X1, g->Y1, g->U1, g->V1);
                    frame_.vertices.insert(frame_.vertices.end(), {bl, tl, br, tl, tr, br});
                }
                // Outside the visibility test, so that a space moves the pen without drawing
                // anything.
                pen += metrics.advance(cp, run.size);
            }
        }
    }
    frame_.drawColorVertices(GL_TRIANGLES, stats);
}

}  // namespace engine::platform
