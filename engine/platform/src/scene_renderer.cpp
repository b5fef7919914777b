#include "scene_renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/matrix.hpp"
#include "engine/render/primitives.hpp"

namespace engine::platform {

namespace {

const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUV = aUV;
    gl_Position = uViewProj * world;
}
)";

const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
uniform sampler2D uMainTex;
uniform sampler2D uEmissionMap;
uniform vec4 uColor;
uniform vec4 uEmissionColor;
uniform int uUnlit;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uPointCount;
uniform vec4 uPointPosRange[8];
uniform vec3 uPointColor[8];
out vec4 fragColor;
void main() {
    vec4 albedo = texture(uMainTex, vUV) * uColor;
    vec3 light = vec3(1.0);
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        light = uAmbient + uSunColor * max(dot(n, -uSunDirection), 0.0);
        for (int i = 0; i < uPointCount; ++i) {
            vec3 toLight = uPointPosRange[i].xyz - vWorld;
            float dist = length(toLight);
            // Falls off like the inverse square near the light and reaches 0 at its range.
            float share = dist / uPointPosRange[i].w;
            float window = clamp(1.0 - share * share, 0.0, 1.0);
            float fade = window * window / (1.0 + 25.0 * share * share);
            light += uPointColor[i] * fade * max(dot(n, toLight / max(dist, 0.0001)), 0.0);
        }
    }
    vec3 emission = texture(uEmissionMap, vUV).rgb * uEmissionColor.rgb;
    fragColor = vec4(albedo.rgb * light + emission, albedo.a);
}
)";

const char* kColorVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* kColorFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUV) * vColor;
}
)";

// Default sun when the scene has no directional light: from above, a little from the side.
constexpr Vector3 kDefaultSun{0.35f, -0.85f, 0.4f};
constexpr float kAmbient = 0.35f;

std::array<float, 4> clipPoint(const Matrix4x4& m, Vector3 p) {
    return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
            m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
            m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3),
            m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3)};
}

// False when the box lies wholly outside one plane of the view volume.
bool visible(const Bounds& b, const Matrix4x4& viewProj) {
    int outside[6] = {};
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 p{(corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y,
                        (corner & 4) ? b.max.z : b.min.z};
        const auto c = clipPoint(viewProj, p);
        outside[0] += c[0] < -c[3];
        outside[1] += c[0] > c[3];
        outside[2] += c[1] < -c[3];
        outside[3] += c[1] > c[3];
        outside[4] += c[2] < -c[3];
        outside[5] += c[2] > c[3];
    }
    return std::none_of(std::begin(outside), std::end(outside), [](int n) { return n == 8; });
}

void setColor(GLint location, Color c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

}  // namespace

SceneRenderer::~SceneRenderer() {
    if (white_) glDeleteTextures(1, &white_);
    if (streamVbo_) glDeleteBuffers(1, &streamVbo_);
    if (streamVao_) glDeleteVertexArrays(1, &streamVao_);
}

bool SceneRenderer::init(std::string& error) {
    if (!lit_.build(kLitVertex, kLitFragment, error) || !color_.build(kColorVertex, kColorFragment, error))
        return false;
    const GLuint p = lit_.id();
    u_ = {glGetUniformLocation(p, "uModel"),         glGetUniformLocation(p, "uViewProj"),
          glGetUniformLocation(p, "uNormalMatrix"),  glGetUniformLocation(p, "uColor"),
          glGetUniformLocation(p, "uEmissionColor"), glGetUniformLocation(p, "uUnlit"),
          glGetUniformLocation(p, "uMainTex"),       glGetUniformLocation(p, "uEmissionMap"),
          glGetUniformLocation(p, "uSunDirection"),  glGetUniformLocation(p, "uSunColor"),
          glGetUniformLocation(p, "uAmbient"),       glGetUniformLocation(p, "uPointCount"),
          glGetUniformLocation(p, "uPointPosRange"), glGetUniformLocation(p, "uPointColor")};
    colorViewProj_ = color_.uniform("uViewProj");
    unitCube_ = primitives::cube();
    unitWheel_ = primitives::cylinder(1, 1, 16);
    colorTexture_ = color_.uniform("uTexture");

    const unsigned char whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &streamVao_);
    glGenBuffers(1, &streamVbo_);
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    const GLsizei stride = sizeof(ColorVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(5 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::collect(Transform& t, bool colliders) {
    GameObject& object = t.gameObject();
    if (!object.activeInHierarchy()) return;
    for (const auto& c : object.components()) {
        Component* component = c.get();
        if (colliders) {
            if (auto* box = dynamic_cast<BoxCollider*>(component); box && box->enabled() && !box->isTrigger())
                boxes_.push_back(box);
            if (auto* wheel = dynamic_cast<WheelCollider*>(component); wheel && wheel->enabled())
                wheels_.push_back(wheel);
        }
        if (auto* mesh = dynamic_cast<MeshRenderer*>(component)) {
            if (mesh->isActiveAndEnabled()) meshes_.push_back(mesh);
        } else if (auto* copies = dynamic_cast<MeshInstances*>(component)) {
            if (copies->isActiveAndEnabled() && copies->mesh && !copies->poses.empty()) instanced_.push_back(copies);
        } else if (auto* text = dynamic_cast<TextMesh*>(component)) {
            if (text->isActiveAndEnabled() && !text->text.empty()) texts_.push_back(text);
        } else if (auto* camera = dynamic_cast<Camera*>(component)) {
            if (camera->isActiveAndEnabled()) cameras_.push_back(camera);
        } else if (auto* light = dynamic_cast<Light*>(component)) {
            if (light->isActiveAndEnabled() && light->intensity > 0) lights_.push_back(light);
        }
    }
    for (Transform* child : t.children()) collect(*child, colliders);
}

void SceneRenderer::draw(Engine& engine, int width, int height, Options options, FrameStats& stats) {
    cameras_.clear();
    lights_.clear();
    meshes_.clear();
    instanced_.clear();
    texts_.clear();
    boxes_.clear();
    wheels_.clear();
    for (Transform* root : engine.roots()) collect(*root, options.colliders);
    std::stable_sort(cameras_.begin(), cameras_.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.08f, 0.08f, 0.1f, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const Camera* camera : cameras_) drawCamera(*camera, engine, width, height, options, stats);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glBindVertexArray(0);
}

void SceneRenderer::setLights(Vector3 eye) {
    const Light* sun = nullptr;
    nearLights_.clear();
    for (Light* l : lights_) {
        if (l->type == LightType::Directional) {
            if (!sun) sun = l;
        } else {
            nearLights_.emplace_back(Vector3::distance(eye, l->transform().position()), l);
        }
    }
    const size_t count = std::min<size_t>(nearLights_.size(), kMaxPointLights);
    std::partial_sort(nearLights_.begin(), nearLights_.begin() + static_cast<std::ptrdiff_t>(count), nearLights_.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });

    const Vector3 sunDir = sun ? sun->transform().forward() : kDefaultSun.normalized();
    const Color sunColor = sun ? sun->color : Color{1.0f, 0.96f, 0.88f, 1};
    const float sunIntensity = sun ? sun->intensity : 0.9f;
    glUniform3f(u_.sunDirection, sunDir.x, sunDir.y, sunDir.z);
    glUniform3f(u_.sunColor, sunColor.r * sunIntensity, sunColor.g * sunIntensity, sunColor.b * sunIntensity);
    glUniform3f(u_.ambient, kAmbient, kAmbient, kAmbient * 1.08f);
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
    glUniform1i(u_.pointCount, static_cast<GLint>(count));
    glUniform4fv(u_.pointPosRange, kMaxPointLights, posRange);
    glUniform3fv(u_.pointColor, kMaxPointLights, colors);
}

void SceneRenderer::drawCamera(const Camera& camera, Engine& engine, int width, int height, Options options,
                               FrameStats& stats) {
    const auto px = [](float share, int size) {
        return static_cast<GLint>(std::lround(std::clamp(share, 0.0f, 1.0f) * static_cast<float>(size)));
    };
    const GLint x0 = px(camera.rect.x, width), y0 = px(camera.rect.y, height);
    const GLint x1 = px(camera.rect.xMax(), width), y1 = px(camera.rect.yMax(), height);
    if (x1 <= x0 || y1 <= y0) return;
    ++stats.cameras;
    glViewport(x0, y0, x1 - x0, y1 - y0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (camera.clearFlags == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    const Matrix4x4 viewProj = camera.projectionMatrix(static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0)) *
                               camera.worldToCameraMatrix();
    const Vector3 eye = camera.transform().position();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glUseProgram(lit_.id());
    glUniformMatrix4fv(u_.viewProj, 1, GL_FALSE, viewProj.data());
    glUniform1i(u_.mainTex, 0);
    glUniform1i(u_.emissionMap, 1);
    setLights(eye);

    transparent_.clear();
    for (const MeshRenderer* r : meshes_) {
        const auto* filter = r->getComponent<MeshFilter>();
        if (!filter || !filter->mesh || !visible(r->bounds(), viewProj)) continue;
        if (r->sharedMaterial() && r->sharedMaterial()->transparent) {
            transparent_.emplace_back(Vector3::distance(eye, r->bounds().center()), r);
            continue;
        }
        drawMesh(*r, stats);
    }
    for (const MeshInstances* copies : instanced_)
        if (visible(copies->bounds(), viewProj)) drawInstances(*copies, stats);
    drawColliders(viewProj, stats);
    if (!transparent_.empty()) {
        std::sort(transparent_.begin(), transparent_.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const auto& [distance, r] : transparent_) drawMesh(*r, stats);
        glDepthMask(GL_TRUE);
    }

    glUseProgram(color_.id());
    glUniformMatrix4fv(colorViewProj_, 1, GL_FALSE, viewProj.data());
    glUniform1i(colorTexture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(atlas_.texture())));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    for (const TextMesh* t : texts_)
        if (visible(t->bounds(), viewProj)) drawTextMesh(*t, stats);

    if (options.debugLines) {
        // Only the lines drawn in this frame: a probe that stopped drawing leaves nothing behind.
        const PhysicsWorld* world = PhysicsWorld::of(engine);
        if (world && world->debugLines().frame() == engine.time().frameCount) {
            const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
            vertices_.clear();
            for (const DebugLines::Line& l : world->debugLines().lines()) {
                const Color c = l.color;
                vertices_.push_back({l.start.x, l.start.y, l.start.z, white.x, white.y, c.r, c.g, c.b, c.a});
                vertices_.push_back({l.end.x, l.end.y, l.end.z, white.x, white.y, c.r, c.g, c.b, c.a});
            }
            drawColorVertices(GL_LINES, stats);
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void SceneRenderer::drawMesh(const MeshRenderer& r, FrameStats& stats) {
    const auto* buffers = cache_.mesh(r.getComponent<MeshFilter>()->mesh);
    if (!buffers) return;
    static const Material kDefault;
    drawGeometry(*buffers, localToWorldMatrix(r.transform()), r.sharedMaterial() ? *r.sharedMaterial() : kDefault,
                 stats);
    ++stats.meshesDrawn;
}

void SceneRenderer::drawInstances(const MeshInstances& copies, FrameStats& stats) {
    const auto* buffers = cache_.mesh(copies.mesh);
    if (!buffers) return;
    static const Material kDefault;
    const Matrix4x4 world = localToWorldMatrix(copies.transform());
    const Material& material = copies.material ? *copies.material : kDefault;
    for (const Matrix4x4& pose : copies.poses) drawGeometry(*buffers, world * pose, material, stats);
    ++stats.meshesDrawn;
}

void SceneRenderer::drawGeometry(const GpuCache::MeshBuffers& buffers, const Matrix4x4& model, const Material& m,
                                 FrameStats& stats) {
    // Normals move by the cofactors of the model's 3 x 3 part (the inverse transpose, unscaled).
    const Vector3 a{model(0, 0), model(1, 0), model(2, 0)};
    const Vector3 b{model(0, 1), model(1, 1), model(2, 1)};
    const Vector3 c{model(0, 2), model(1, 2), model(2, 2)};
    const Vector3 na = Vector3::cross(b, c), nb = Vector3::cross(c, a), nc = Vector3::cross(a, b);
    const float normalMatrix[9] = {na.x, na.y, na.z, nb.x, nb.y, nb.z, nc.x, nc.y, nc.z};

    glUniformMatrix4fv(u_.model, 1, GL_FALSE, model.data());
    glUniformMatrix3fv(u_.normalMatrix, 1, GL_FALSE, normalMatrix);
    setColor(u_.color, m.color);
    setColor(u_.emissionColor, m.emissionColor);
    glUniform1i(u_.unlit, m.unlit ? 1 : 0);
    const GLuint mainTex = cache_.texture(m.mainTexture());
    const GLuint emission = cache_.texture(m.getTexture(Material::kEmissionMap));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, emission ? emission : white_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mainTex ? mainTex : white_);
    glBindVertexArray(buffers.vao);
    glDrawElements(GL_TRIANGLES, buffers.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += buffers.indexCount / 3;
}

void SceneRenderer::drawColliders(const Matrix4x4& viewProj, FrameStats& stats) {
    if (boxes_.empty() && wheels_.empty()) return;
    // Static colliders in grey, each body's in a colour of its own (by its object's name).
    static constexpr Color kPalette[] = {{0.85f, 0.2f, 0.15f, 1}, {0.2f, 0.4f, 0.9f, 1}, {0.95f, 0.75f, 0.1f, 1},
                                         {0.2f, 0.75f, 0.3f, 1},  {0.7f, 0.3f, 0.8f, 1}, {0.95f, 0.5f, 0.15f, 1}};
    const auto bodyColor = [](const Rigidbody* body) {
        if (!body) return Color{0.55f, 0.58f, 0.55f, 1};
        return kPalette[std::hash<std::string>{}(body->gameObject().name()) % std::size(kPalette)];
    };
    const auto* cube = cache_.mesh(unitCube_);
    for (const BoxCollider* box : boxes_) {
        const Matrix4x4 model =
            localToWorldMatrix(box->transform()) * Matrix4x4::trs(box->center(), Quaternion::identity(), box->size());
        if (!visible(transformBounds(unitCube_->bounds(), model), viewProj)) continue;
        colliderMaterial_.color = bodyColor(box->attachedRigidbody());
        drawGeometry(*cube, model, colliderMaterial_, stats);
    }
    const auto* wheel = cache_.mesh(unitWheel_);
    colliderMaterial_.color = {0.12f, 0.12f, 0.12f, 1};
    for (const WheelCollider* w : wheels_) {
        // Drawn half-way down its suspension, turned by its steer angle.
        const Vector3 centre = w->center - Vector3::up() * (w->suspensionDistance * 0.5f);
        const Matrix4x4 model = localToWorldMatrix(w->transform()) *
                                Matrix4x4::trs(centre, Quaternion::angleAxis(w->steerAngle, Vector3::up()),
                                               {w->radius * 0.7f, w->radius, w->radius});
        if (!visible(transformBounds(unitWheel_->bounds(), model), viewProj)) continue;
        drawGeometry(*wheel, model, colliderMaterial_, stats);
    }
}

void SceneRenderer::drawTextMesh(const TextMesh& text, FrameStats& stats) {
    const TextLayout& layout = text.layout();
    const TextMesh::Block block = text.block();
    const Matrix4x4 model = localToWorldMatrix(text.transform());
    vertices_.clear();
    for (const TextLine& line : layout.lines()) {
        const float lineOffset = (block.width - line.width) * horizontalShare(text.anchor);
        for (size_t r = line.firstRun; r < line.firstRun + line.runCount; ++r) {
            const PlacedRun& run = layout.runs()[r];
            const ImFont* font = atlas_.font(run.bold);
            const Font& metrics = atlas_.fonts->get(run.bold ? FontStyle::Bold : FontStyle::Regular);
            const float scale = run.size / font->FontSize;
            const std::string_view chars = std::string_view(text.text).substr(run.offset, run.length);
            float pen = run.x + lineOffset;
            for (size_t pos = 0; pos < chars.size();) {
                const char32_t cp = decodeUtf8(chars, pos);
                const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(cp <= 0xFFFF ? cp : U'?'));
                if (g && g->Visible) {
                    const auto corner = [&](float gx, float gy, float u, float v) {
                        const Vector3 p = model.multiplyPoint3x4(
                            {block.left + pen + gx * scale, block.top - (run.y + gy * scale), 0});
                        return ColorVertex{p.x, p.y, p.z, u, v, run.color.r, run.color.g, run.color.b, run.color.a};
                    };
                    const ColorVertex tl = corner(g->X0, g->Y0, g->U0, g->V0), tr = corner(g->X1, g->Y0, g->U1, g->V0);
                    const ColorVertex bl = corner(g->X0, g->Y1, g->U0, g->V1), br = corner(g->X1, g->Y1, g->U1, g->V1);
                    vertices_.insert(vertices_.end(), {bl, tl, br, tl, tr, br});
                }
                pen += metrics.advance(cp, run.size);
            }
        }
    }
    drawColorVertices(GL_TRIANGLES, stats);
}

void SceneRenderer::drawColorVertices(GLenum mode, FrameStats& stats) {
    if (vertices_.empty()) return;
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(ColorVertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices_.size()));
    ++stats.drawCalls;
    if (mode == GL_TRIANGLES) stats.triangles += static_cast<int>(vertices_.size() / 3);
}

}  // namespace engine::platform
