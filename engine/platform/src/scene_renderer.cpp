#include "scene_renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "engine/core/small_sort.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/matrix.hpp"
#include "engine/render/primitives.hpp"

namespace engine::platform {

namespace {

// Default sun when the scene has no directional light: from above, a little from the side.
constexpr Vector3 kDefaultSun{0.35f, -0.85f, 0.4f};

// The sky's colours (linear values as written to the screen) and the light it throws.
constexpr Color kZenith{0.23f, 0.45f, 0.80f, 1};
constexpr Color kHorizon{0.72f, 0.81f, 0.90f, 1};
constexpr Color kGroundHaze{0.50f, 0.56f, 0.52f, 1};
constexpr Color kAmbientSky{0.36f, 0.41f, 0.50f, 1};
constexpr Color kAmbientGround{0.20f, 0.21f, 0.15f, 1};
// Fog per metre: about a quarter of the colour is haze at 250 m, two thirds at 900 m.
constexpr float kFogDensity = 0.0012f;

// The shadow map covers the main camera's view up to this many metres ahead.
constexpr float kShadowDistance = 50;
// How far towards the sun beyond the covered view a caster may stand, metres.
constexpr float kShadowCasterReach = 60;
// Casters less tall than this many metres are flat ground; they cast nothing.
constexpr float kFlatCaster = 0.2f;
// Things smaller than this many metres across: no shadow, no place on a map, and as copies only
// sent near the eye (further out they are a few pixels under the haze).
constexpr float kSmallThing = 1.2f;
constexpr float kSmallCopy = 2.5f;
constexpr float kSmallCopyDistance = 140;
constexpr float kNoReach = 1e18f;
// How dark full shadow is: the share of the sun's light it takes away.
constexpr float kShadowStrength = 0.85f;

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

// The six planes of a view volume (x, y, z: the inward normal, unit length; w: the offset), from
// its view-projection matrix.
struct Frustum {
    std::array<std::array<float, 4>, 6> planes{};
    explicit Frustum(const Matrix4x4& m) {
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side) {
                const float sign = side == 0 ? 1.0f : -1.0f;
                auto& p = planes[static_cast<size_t>(axis * 2 + side)];
                for (int column = 0; column < 4; ++column)
                    p[static_cast<size_t>(column)] = m(3, column) + sign * m(axis, column);
                const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                if (length > 0)
                    for (float& v : p) v /= length;
            }
    }
    bool touches(Vector3 c, float radius) const {
        for (const auto& p : planes)
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius) return false;
        return true;
    }
};

}  // namespace

// The camera's view volume seen from the sun: its outline, projected along the light onto the
// plane across it (the hull of its eight corners' shadows). A caster whose own outline there
// misses it can shadow nothing in view.
void SceneRenderer::SunFootprint::fit(const Matrix4x4& cameraViewProj, Vector3 right, Vector3 up, float margin) {
    right_ = right;
    up_ = up;
    margin_ = margin;
    const Matrix4x4 toWorld = cameraViewProj.inverse();
    std::array<Vector2, 8> points{};
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 clip{(corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f};
        points[static_cast<size_t>(corner)] = across(toWorld.multiplyPoint(clip));
    }
    // Andrew's monotone chain: the lower hull, then the upper, counter-clockwise.
    insertionSort(points.begin(), points.end(),
                  [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const auto turn = [](Vector2 o, Vector2 a, Vector2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    size_t k = 0;
    std::array<Vector2, 16> hull{};
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    count_ = k > 1 ? k - 1 : k;  // the last point repeats the first
    std::copy_n(hull.begin(), count_, hull_.begin());
    hullLo_ = hullHi_ = hull_[0];
    for (size_t i = 1; i < count_; ++i) {
        hullLo_ = {std::min(hullLo_.x, hull_[i].x), std::min(hullLo_.y, hull_[i].y)};
        hullHi_ = {std::max(hullHi_.x, hull_[i].x), std::max(hullHi_.y, hull_[i].y)};
    }
}

bool SceneRenderer::SunFootprint::overlaps(Vector2 lo, Vector2 hi) const {
    if (count_ < 3) return true;  // a degenerate view: no test
    lo = {lo.x - margin_, lo.y - margin_};
    hi = {hi.x + margin_, hi.y + margin_};
    if (hi.x < hullLo_.x || lo.x > hullHi_.x || hi.y < hullLo_.y || lo.y > hullHi_.y) return false;
    // Separated by one of the hull's edges: the box's corner farthest inwards is still outside.
    for (size_t i = 0; i < count_; ++i) {
        const Vector2 a = hull_[i], b = hull_[(i + 1) % count_];
        const Vector2 inward{-(b.y - a.y), b.x - a.x};
        const Vector2 corner{inward.x > 0 ? hi.x : lo.x, inward.y > 0 ? hi.y : lo.y};
        if ((corner.x - a.x) * inward.x + (corner.y - a.y) * inward.y < 0) return false;
    }
    return true;
}

bool SceneRenderer::SunFootprint::overlaps(const Bounds& box) const {
    Vector2 lo{kNoReach, kNoReach}, hi{-kNoReach, -kNoReach};
    for (int corner = 0; corner < 8; ++corner) {
        const Vector2 p = across({(corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                                  (corner & 4) ? box.max.z : box.min.z});
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return overlaps(lo, hi);
}

bool SceneRenderer::SunFootprint::overlaps(Vector3 centre, float radius) const {
    const Vector2 c = across(centre);
    return overlaps(Vector2{c.x - radius, c.y - radius}, Vector2{c.x + radius, c.y + radius});
}

namespace {

float largestScale(const Matrix4x4& m) {
    return std::max({Vector3{m(0, 0), m(1, 0), m(2, 0)}.magnitude(), Vector3{m(0, 1), m(1, 1), m(2, 1)}.magnitude(),
                     Vector3{m(0, 2), m(1, 2), m(2, 2)}.magnitude()});
}

void setColor(GLint location, Color c) { glUniform4f(location, c.r, c.g, c.b, c.a); }
void setRgb(GLint location, Color c) { glUniform3f(location, c.r, c.g, c.b); }

}  // namespace

SceneRenderer::~SceneRenderer() {
    releaseTarget();
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
    if (white_) glDeleteTextures(1, &white_);
    if (streamVbo_) glDeleteBuffers(1, &streamVbo_);
    if (streamVao_) glDeleteVertexArrays(1, &streamVao_);
}

bool SceneRenderer::buildLit(LitProgram& lit, const ShaderSource& source, GlslDialect dialect, std::string& error) {
    if (!lit.program.build(source, dialect, error)) return false;
    const ShaderProgram& p = lit.program;
    const auto at = [&p](const char* name) { return p.uniform(name); };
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
    lit.sky = skyUniformsOf(p);
    return true;
}

SceneRenderer::SkyUniforms SceneRenderer::skyUniformsOf(const ShaderProgram& p) {
    return {p.uniform("uSkyZenith"), p.uniform("uSkyHorizon"), p.uniform("uSkyGround"), p.uniform("uSunDirection"),
            p.uniform("uSunColor")};
}

bool SceneRenderer::init(const Setup& setup, std::string& error) {
    if (!buildLit(litMeshes_, kLitShader, setup.dialect, error) ||
        !buildLit(litCopies_, kLitCopiesShader, setup.dialect, error) ||
        !shadowMeshes_.program.build(kShadowShader, setup.dialect, error) ||
        !shadowCopies_.program.build(kShadowCopiesShader, setup.dialect, error) ||
        !sky_.build(kSkyShader, setup.dialect, error) || !color_.build(kColorShader, setup.dialect, error))
        return false;
    for (ShadowProgram* p : {&shadowMeshes_, &shadowCopies_}) p->modelViewProj = p->program.uniform("uModelViewProj");
    skySky_ = skyUniformsOf(sky_);
    skyInverseViewProj_ = sky_.uniform("uInverseViewProj");
    skyEye_ = sky_.uniform("uEye");
    colorViewProj_ = color_.uniform("uViewProj");
    colorTexture_ = color_.uniform("uTexture");
    unitCube_ = primitives::cube();
    unitWheel_ = primitives::cylinder(1, 1, 16);

    const unsigned char whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Compared in the lookup, filtered: each tap is a 2 x 2 percentage-closer test.
    glGenTextures(1, &shadowTexture_);
    makeShadowMap();
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool shadowComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!shadowComplete) {
        glDeleteFramebuffers(1, &shadowFbo_);
        shadowFbo_ = 0;
    }

    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    windowAlpha_ = setup.windowAlpha;
    apply(graphicsSettings(GraphicsPreset::High));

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

const SceneRenderer::KindOf& SceneRenderer::kindOf(const Component& component) {
    const std::type_info* type = &typeid(component);
    for (const KindOf& k : kinds_)
        if (k.type == type) return k;
    const Component* c = &component;
    Kind kind = Kind::Other;
    if (dynamic_cast<const MeshRenderer*>(c)) kind = Kind::Mesh;
    else if (dynamic_cast<const MeshInstances*>(c)) kind = Kind::Copies;
    else if (dynamic_cast<const TextMesh*>(c)) kind = Kind::Text;
    else if (dynamic_cast<const Camera*>(c)) kind = Kind::Camera;
    else if (dynamic_cast<const Light*>(c)) kind = Kind::Light;
    else if (dynamic_cast<const Backdrop*>(c)) kind = Kind::Backdrop;
    kinds_.push_back(
        {type, kind, dynamic_cast<const BoxCollider*>(c) != nullptr, dynamic_cast<const WheelCollider*>(c) != nullptr});
    return kinds_.back();
}

void SceneRenderer::collect(Transform& t, bool colliders) {
    GameObject& object = t.gameObject();
    if (!object.activeInHierarchy()) return;
    const size_t firstMesh = meshes_.size();
    const Backdrop* backdrop = nullptr;
    for (const auto& c : object.components()) {
        Component* component = c.get();
        const KindOf& k = kindOf(*component);
        if (colliders && k.box)
            if (auto* box = static_cast<BoxCollider*>(component); box->enabled() && !box->isTrigger())
                boxes_.push_back(box);
        if (colliders && k.wheel)
            if (auto* wheel = static_cast<WheelCollider*>(component); wheel->enabled()) wheels_.push_back(wheel);
        switch (k.kind) {
            case Kind::Mesh:
                if (auto* mesh = static_cast<MeshRenderer*>(component); mesh->isActiveAndEnabled())
                    meshes_.push_back(mesh);
                break;
            case Kind::Copies:
                if (auto* copies = static_cast<MeshInstances*>(component);
                    copies->isActiveAndEnabled() && copies->mesh && !copies->poses.empty())
                    instanced_.push_back(copies);
                break;
            case Kind::Text:
                if (auto* text = static_cast<TextMesh*>(component); text->isActiveAndEnabled() && !text->text.empty())
                    texts_.push_back(text);
                break;
            case Kind::Camera:
                if (auto* camera = static_cast<Camera*>(component); camera->isActiveAndEnabled())
                    cameras_.push_back(camera);
                break;
            case Kind::Light:
                if (auto* light = static_cast<Light*>(component); light->isActiveAndEnabled() && light->intensity > 0)
                    lights_.push_back(light);
                break;
            case Kind::Backdrop: backdrop = static_cast<const Backdrop*>(component); break;
            case Kind::Other: break;
        }
    }
    if (backdrop) {
        for (size_t i = firstMesh; i < meshes_.size(); ++i) backdrops_.emplace_back(meshes_[i], backdrop);
        meshes_.resize(firstMesh);
    }
    for (Transform* child : t.children()) collect(*child, colliders);
}

void SceneRenderer::apply(const GraphicsSettings& settings) {
    settings_ = settings;
    settings_.renderScale = std::clamp(settings.renderScale, 0.1f, 1.0f);
    // A multisampled target cannot be resolved into a window of another size.
    samples_ = settings_.renderScale < 1 ? 0 : std::min(settings.samples, maxSamples_);
    releaseTarget();
    resolveChecked_ = false;
    if (shadowMapSize_ != settings.shadowMapSize) makeShadowMap();
}

void SceneRenderer::makeShadowMap() {
    shadowMapSize_ = settings_.shadowMapSize;
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowMapSize_, shadowMapSize_, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
}

std::pair<int, int> SceneRenderer::sceneSize(int width, int height) const {
    const auto scaled = [this](int size) {
        return std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * settings_.renderScale)));
    };
    return {scaled(width), scaled(height)};
}

bool SceneRenderer::prepareTarget(int width, int height) {
    if (samples_ < 2 && settings_.renderScale >= 1) return false;
    if (targetFbo_ && targetWidth_ == width && targetHeight_ == height) return true;
    releaseTarget();
    glGenFramebuffers(1, &targetFbo_);
    glGenRenderbuffers(1, &targetColor_);
    glGenRenderbuffers(1, &targetDepth_);
    const auto storage = [this, width, height](GLenum format) {
        if (samples_ > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, format, width, height);
        else glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    };
    glBindRenderbuffer(GL_RENDERBUFFER, targetColor_);
    storage(windowAlpha_ ? GL_RGBA8 : GL_RGB8);
    glBindRenderbuffer(GL_RENDERBUFFER, targetDepth_);
    storage(GL_DEPTH_COMPONENT24);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targetDepth_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        // Drawn straight into the window, at its size, until the settings change.
        releaseTarget();
        samples_ = 0;
        settings_.renderScale = 1;
        return false;
    }
    targetWidth_ = width;
    targetHeight_ = height;
    return true;
}

void SceneRenderer::releaseTarget() {
    if (targetFbo_) glDeleteFramebuffers(1, &targetFbo_);
    if (targetColor_) glDeleteRenderbuffers(1, &targetColor_);
    if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
    targetFbo_ = targetColor_ = targetDepth_ = 0;
    targetWidth_ = targetHeight_ = 0;
}

void SceneRenderer::findSun() {
    const Light* sun = nullptr;
    for (const Light* l : lights_)
        if (l->type == LightType::Directional) {
            sun = l;
            break;
        }
    if (!sun) {
        sun_ = {kDefaultSun.normalized(), Color{0.9f, 0.864f, 0.792f, 1}};
        return;
    }
    const Color c = sun->color;
    sun_ = {sun->transform().forward().normalized(),
            Color{c.r * sun->intensity, c.g * sun->intensity, c.b * sun->intensity, 1}};
}

void SceneRenderer::setSky(const ShaderProgram& program, const SkyUniforms& u) const {
    glUseProgram(program.id());
    setRgb(u.zenith, kZenith);
    setRgb(u.horizon, kHorizon);
    setRgb(u.ground, kGroundHaze);
    glUniform3f(u.sunDirection, sun_.direction.x, sun_.direction.y, sun_.direction.z);
    setRgb(u.sunColor, sun_.color);
}

void SceneRenderer::useLit(const LitProgram& lit) {
    glUseProgram(lit.program.id());
    lit_ = &lit;
}

void SceneRenderer::setFrameUniforms() {
    for (const LitProgram* lit : {&litCopies_, &litMeshes_}) {
        const Uniforms& u = lit->u;
        setSky(lit->program, lit->sky);
        glUniform1i(u.mainTex, 0);
        glUniform1i(u.emissionMap, 1);
        glUniform1i(u.shadowMap, 2);
        setRgb(u.ambientGround, kAmbientGround);
        setRgb(u.ambientSky, kAmbientSky);
        glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, shadowLookup_.data());
        glUniform1f(u.shadowStrength, shadowsDrawn_ ? kShadowStrength : 0.0f);
        glUniform1f(u.shadowNormalOffset, shadowTexelWorld_ * 1.5f);
        glUniform2f(u.shadowTexel, 1.0f / static_cast<float>(shadowMapSize_),
                    1.0f / static_cast<float>(shadowMapSize_));
        glUniform1i(u.shadowTaps, settings_.shadowTaps);
        glUniform1i(u.fogGlow, settings_.fogGlow ? 1 : 0);
    }
    lit_ = &litMeshes_;
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glActiveTexture(GL_TEXTURE0);
}

void SceneRenderer::setCameraUniforms(const Matrix4x4& viewProj, Vector3 eye, bool fog) {
    for (const LitProgram* lit : {&litCopies_, &litMeshes_}) {
        glUseProgram(lit->program.id());
        glUniformMatrix4fv(lit->u.viewProj, 1, GL_FALSE, viewProj.data());
        glUniform3f(lit->u.eye, eye.x, eye.y, eye.z);
        glUniform1f(lit->u.fogDensity, fog ? kFogDensity : 0.0f);
    }
    setPointLights(eye);
    lit_ = &litMeshes_;
}

const Camera* SceneRenderer::mainCamera(int width, int height) const {
    const Camera* best = nullptr;
    float bestArea = 0;
    // Cameras are in drawing order: on a tie the later one, drawn over the other, wins.
    for (const Camera* c : cameras_) {
        if (c->orthographic) continue;
        const float area = std::clamp(c->rect.width, 0.0f, 1.0f) * static_cast<float>(width) *
                           std::clamp(c->rect.height, 0.0f, 1.0f) * static_cast<float>(height);
        if (area > 0 && area >= bestArea) {
            best = c;
            bestArea = area;
        }
    }
    return best;
}

void SceneRenderer::draw(Engine& engine, int width, int height, Options options, FrameStats& stats) {
    cameras_.clear();
    lights_.clear();
    meshes_.clear();
    instanced_.clear();
    texts_.clear();
    boxes_.clear();
    wheels_.clear();
    backdrops_.clear();
    for (Transform* root : engine.roots()) collect(*root, options.colliders);
    insertionSort(cameras_.begin(), cameras_.end(),
                  [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    findSun();

    const int windowWidth = width, windowHeight = height;
    std::tie(width, height) = sceneSize(windowWidth, windowHeight);
    shadowsDrawn_ = false;
    if (options.shadows && shadowFbo_)
        if (const Camera* main = mainCamera(width, height)) drawShadowMap(*main, main->aspect(width, height), stats);

    const bool ownTarget = prepareTarget(width, height);
    if (!ownTarget) std::tie(width, height) = std::pair{windowWidth, windowHeight};
    glBindFramebuffer(GL_FRAMEBUFFER, ownTarget ? targetFbo_ : 0);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.08f, 0.08f, 0.1f, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setSky(sky_, skySky_);
    setFrameUniforms();

    for (const Camera* camera : cameras_) drawCamera(*camera, engine, width, height, options, stats);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, windowWidth, windowHeight);
    glBindVertexArray(0);
    if (ownTarget) {
        // The first resolve into the window is checked; asking for errors waits for the driver, so
        // later frames do not.
        const bool check = !resolveChecked_;
        if (check)
            while (glGetError() != GL_NO_ERROR) {  // errors of the frame so far are not the resolve's
            }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, targetFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool scaled = width != windowWidth || height != windowHeight;
        glBlitFramebuffer(0, 0, width, height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                          scaled ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        resolveChecked_ = true;
        if (check && glGetError() != GL_NO_ERROR) {
            // The window's format does not take the resolve: draw straight into it from the next frame.
            releaseTarget();
            samples_ = 0;
            settings_.renderScale = 1;
        }
    }
}

void SceneRenderer::drawShadowMap(const Camera& camera, float aspect, FrameStats& stats) {
    // The smallest sphere round the camera's view from its near plane to the shadow distance: its
    // size does not change as the camera turns, so the shadows' edges stand still.
    const float n = camera.nearClipPlane;
    const float f = std::max(std::min(camera.farClipPlane, kShadowDistance), n + 1);
    const float tanHalf = std::tan(camera.fieldOfView * 0.5f * kDegToRad);
    const float k2 = tanHalf * tanHalf * (1 + aspect * aspect);
    const float along = std::min(f, 0.5f * (n + f) * (1 + k2));
    const float radius =
        std::sqrt(std::max((f - along) * (f - along) + f * f * k2, (along - n) * (along - n) + n * n * k2));
    // Rounded up to whole metres, so a widening field of view does not rescale the map every frame.
    const float r = std::ceil(radius);
    const Vector3 centre = camera.transform().position() + camera.transform().forward() * along;

    const Vector3 l = sun_.direction;
    const Vector3 ref = std::abs(l.y) > 0.99f ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
    const Vector3 right = Vector3::cross(ref, l).normalized();
    const Vector3 up = Vector3::cross(l, right);
    // The centre snapped to whole texels across the light, so moving the camera does not make the
    // edges crawl.
    const float texel = 2 * r / static_cast<float>(shadowMapSize_);
    const float cx = std::floor(Vector3::dot(right, centre) / texel) * texel;
    const float cy = std::floor(Vector3::dot(up, centre) / texel) * texel;
    const float cz = Vector3::dot(l, centre);
    const float back = r + kShadowCasterReach;
    Matrix4x4 lightViewProj;
    const Vector3 rows[3] = {right * (1 / r), up * (1 / r), l * (2 / (r + back))};
    const float offsets[3] = {-cx / r, -cy / r, (back - cz) * 2 / (r + back) - 1};
    for (int row = 0; row < 3; ++row) {
        lightViewProj(row, 0) = rows[row].x;
        lightViewProj(row, 1) = rows[row].y;
        lightViewProj(row, 2) = rows[row].z;
        lightViewProj(row, 3) = offsets[row];
    }
    lightViewProj(3, 3) = 1;
    // Clip space to texture space: [-1, 1] to [0, 1] on every axis.
    Matrix4x4 bias = Matrix4x4::identity();
    for (int row = 0; row < 3; ++row) {
        bias(row, row) = 0.5f;
        bias(row, 3) = 0.5f;
    }
    shadowLookup_ = bias * lightViewProj;
    shadowTexelWorld_ = texel;
    // Receivers read the map a few texels round their own spot (the normal offset, the filter).
    footprint_.fit(camera.projectionMatrix(aspect) * camera.worldToCameraMatrix(), right, up, 4 * texel);

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowMapSize_, shadowMapSize_);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClearDepth(1);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Faces towards the sun only (the light's view keeps the camera's winding): half the
    // triangles to set up. The slope-scaled offset and the receivers' normal offset keep lit faces
    // from shadowing themselves.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadowMeshes_.program.id());
    for (const MeshRenderer* m : meshes_) {
        if (m->sharedMaterial() && m->sharedMaterial()->transparent) continue;
        const auto* filter = m->getComponent<MeshFilter>();
        if (!filter || !filter->mesh) continue;
        // Flat, level surfaces (the ground, the road and its markings) only receive: nothing
        // stands under them to shadow.
        const Bounds box = m->bounds();
        const Vector3 size = box.size();
        if (size.y < kFlatCaster || std::max({size.x, size.y, size.z}) < kSmallThing || !visible(box, lightViewProj) ||
            !footprint_.overlaps(box))
            continue;
        const auto* buffers = cache_.mesh(filter->coarseMesh ? filter->coarseMesh : filter->mesh);
        if (!buffers) continue;
        const Matrix4x4 model = localToWorldMatrix(m->transform());
        glUniformMatrix4fv(shadowMeshes_.modelViewProj, 1, GL_FALSE, (lightViewProj * model).data());
        const int drawCalls = stats.drawCalls;
        drawSeen(*buffers, model, lightViewProj, stats, &footprint_);
        stats.shadowDrawCalls += stats.drawCalls - drawCalls;
    }
    glUseProgram(shadowCopies_.program.id());
    for (const MeshInstances* copies : instanced_) {
        if (copies->material && copies->material->transparent) continue;
        auto* buffers = cache_.instances(*copies);
        if (!buffers) continue;
        const Matrix4x4 world = localToWorldMatrix(copies->transform());
        // Only copies standing in the covered sphere, or near enough to throw a shadow into it.
        const GLsizei count = showCopies(*copies, *buffers, world, lightViewProj, centre, r, r, 0, &footprint_);
        if (count == 0) continue;
        glUniformMatrix4fv(shadowCopies_.modelViewProj, 1, GL_FALSE, (lightViewProj * world).data());
        glBindVertexArray(buffers->vao);
        glDrawElementsInstanced(GL_TRIANGLES, buffers->indexCount, GL_UNSIGNED_INT, nullptr, count);
        ++stats.drawCalls;
        ++stats.shadowDrawCalls;
        stats.triangles += buffers->indexCount / 3 * count;
    }
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowsDrawn_ = true;
}

void SceneRenderer::setPointLights(Vector3 eye) {
    nearLights_.clear();
    for (Light* l : lights_)
        if (l->type != LightType::Directional)
            nearLights_.emplace_back(Vector3::distance(eye, l->transform().position()), l);
    const size_t count =
        std::min(nearLights_.size(), static_cast<size_t>(std::clamp(settings_.pointLights, 0, kMaxPointLights)));
    std::partial_sort(nearLights_.begin(), nearLights_.begin() + static_cast<std::ptrdiff_t>(count), nearLights_.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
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
    for (const LitProgram* lit : {&litCopies_, &litMeshes_}) {
        glUseProgram(lit->program.id());
        glUniform1i(lit->u.pointCount, static_cast<GLint>(count));
        glUniform4fv(lit->u.pointPosRange, kMaxPointLights, posRange);
        glUniform3fv(lit->u.pointColor, kMaxPointLights, colors);
    }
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
    const bool sky = camera.clearFlags == CameraClearFlags::Skybox;
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (camera.clearFlags == CameraClearFlags::Depth || sky) {
        // The sky is drawn after the opaque surfaces, over what they left.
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
    setCameraUniforms(viewProj, eye, sky);

    transparent_.clear();
    // A map seen from above shows the ground, the road and the cars' bodies: no scenery, no detail.
    const bool map = camera.orthographic;
    for (const MeshRenderer* r : meshes_) {
        const auto* filter = r->getComponent<MeshFilter>();
        if (!filter || !filter->mesh) continue;
        const Bounds box = r->bounds();
        if (!visible(box, viewProj)) continue;
        const bool transparent = r->sharedMaterial() && r->sharedMaterial()->transparent;
        if (map) {
            const Vector3 size = box.size();
            if (std::max({size.x, size.y, size.z}) < kSmallThing) continue;
        }
        if (transparent) {
            transparent_.emplace_back(Vector3::distance(eye, box.center()), r);
            continue;
        }
        drawMesh(*r, map && filter->coarseMesh ? filter->coarseMesh : filter->mesh, viewProj, stats);
    }
    if (!map && !instanced_.empty()) {
        useLit(litCopies_);
        for (const MeshInstances* copies : instanced_) drawInstances(*copies, viewProj, eye, stats);
        useLit(litMeshes_);
    }
    drawColliders(viewProj, stats);
    if (sky) {
        drawBackdrops(camera, viewProj, stats);
        drawSky(viewProj, eye, stats);
        useLit(litMeshes_);
    }
    if (!transparent_.empty()) {
        std::sort(transparent_.begin(), transparent_.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const auto& [distance, r] : transparent_)
            drawMesh(*r, r->getComponent<MeshFilter>()->mesh, viewProj, stats);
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

void SceneRenderer::drawMesh(const MeshRenderer& r, const std::shared_ptr<Mesh>& mesh, const Matrix4x4& viewProj,
                             FrameStats& stats) {
    const auto* buffers = cache_.mesh(mesh);
    if (!buffers) return;
    static const Material kDefault;
    drawGeometry(*buffers, localToWorldMatrix(r.transform()), r.sharedMaterial() ? *r.sharedMaterial() : kDefault,
                 viewProj, stats);
    ++stats.meshesDrawn;
}

GLsizei SceneRenderer::showCopies(const MeshInstances& copies, GpuCache::InstanceBuffers& buffers,
                                  const Matrix4x4& world, const Matrix4x4& viewProj, Vector3 eye, float smallReach,
                                  float reach, float farDistance, const SunFootprint* footprint) {
    buffers.farCount = 0;
    if (!visible(transformBounds(buffers.localBounds, world), viewProj)) return 0;
    // Copy by copy: only those in the volume go to the driver, so a row of trees round the whole
    // circuit costs the vertices of the few in view.
    const Frustum frustum(viewProj);
    const float scale = largestScale(world);
    const bool split = farDistance > 0 && buffers.farIndexCount > 0;
    shownCopies_.clear();
    farCopies_.clear();
    for (size_t i = 0; i < buffers.spheres.size(); ++i) {
        const auto& sphere = buffers.spheres[i];
        const Vector3 centre = world.multiplyPoint3x4(sphere.centre);
        const float radius = sphere.radius * scale;
        const float away = (centre - eye).sqrMagnitude();
        if (radius < kSmallCopy && away > smallReach * smallReach) continue;
        if (away > (reach + 2 * radius) * (reach + 2 * radius)) continue;
        if (!frustum.touches(centre, radius) || (footprint && !footprint->overlaps(centre, radius))) continue;
        const bool far = split && away > farDistance * farDistance;
        (far ? farCopies_ : shownCopies_).push_back(static_cast<int>(i));
    }
    if (!farCopies_.empty()) cache_.showFar(buffers, copies.poses, farCopies_);
    if (shownCopies_.empty()) return 0;
    if (shownCopies_.size() == copies.poses.size()) return cache_.showAll(buffers, copies.poses);
    return cache_.showSome(buffers, copies.poses, shownCopies_);
}

void SceneRenderer::drawInstances(const MeshInstances& copies, const Matrix4x4& viewProj, Vector3 eye,
                                  FrameStats& stats) {
    auto* buffers = cache_.instances(copies);
    if (!buffers) return;
    const Matrix4x4 world = localToWorldMatrix(copies.transform());
    const GLsizei count =
        showCopies(copies, *buffers, world, viewProj, eye, kSmallCopyDistance * settings_.farDistanceScale, kNoReach,
                   copies.farDistance * settings_.farDistanceScale);
    if (count == 0 && buffers->farCount == 0) return;
    static const Material kDefault;
    setMaterial(copies.material ? *copies.material : kDefault);
    setModel(world);
    // The near copies with the mesh, the far ones with their stand-in: one call each.
    const auto draw = [&stats](GLuint vao, GLsizei indices, GLsizei copiesDrawn) {
        if (copiesDrawn == 0) return;
        glBindVertexArray(vao);
        glDrawElementsInstanced(GL_TRIANGLES, indices, GL_UNSIGNED_INT, nullptr, copiesDrawn);
        ++stats.drawCalls;
        stats.triangles += indices / 3 * copiesDrawn;
    };
    draw(buffers->vao, buffers->indexCount, count);
    draw(buffers->farVao, buffers->farIndexCount, buffers->farCount);
    ++stats.meshesDrawn;
}

void SceneRenderer::setMaterial(const Material& m) {
    setColor(lit_->u.color, m.color);
    setColor(lit_->u.emissionColor, m.emissionColor);
    glUniform1i(lit_->u.unlit, m.unlit ? 1 : 0);
    const GLuint mainTex = cache_.texture(m.mainTexture());
    const GLuint emission = cache_.texture(m.getTexture(Material::kEmissionMap));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, emission ? emission : white_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mainTex ? mainTex : white_);
}

void SceneRenderer::drawGeometry(const GpuCache::MeshBuffers& buffers, const Matrix4x4& model, const Material& m,
                                 const Matrix4x4& viewProj, FrameStats& stats) {
    setMaterial(m);
    setModel(model);
    drawSeen(buffers, model, viewProj, stats);
}

void SceneRenderer::setModel(const Matrix4x4& model) const {
    glUniformMatrix4fv(lit_->u.model, 1, GL_FALSE, model.data());
    // Column c of the cofactors: the cross product of the other two columns, in turn.
    const Vector3 c[3] = {{model(0, 0), model(1, 0), model(2, 0)},
                          {model(0, 1), model(1, 1), model(2, 1)},
                          {model(0, 2), model(1, 2), model(2, 2)}};
    float cofactors[9];
    for (int i = 0; i < 3; ++i) {
        const Vector3 n = Vector3::cross(c[(i + 1) % 3], c[(i + 2) % 3]);
        cofactors[i * 3 + 0] = n.x, cofactors[i * 3 + 1] = n.y, cofactors[i * 3 + 2] = n.z;
    }
    glUniformMatrix3fv(lit_->u.modelNormal, 1, GL_FALSE, cofactors);
}

void SceneRenderer::drawSeen(const GpuCache::MeshBuffers& buffers, const Matrix4x4& model, const Matrix4x4& viewProj,
                             FrameStats& stats, const SunFootprint* footprint) {
    glBindVertexArray(buffers.vao);
    GLsizei first = 0, count = 0;
    const auto send = [&] {
        if (count == 0) return;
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
    send();
}

void SceneRenderer::drawBackdrops(const Camera& camera, const Matrix4x4& viewProj, FrameStats& stats) {
    if (backdrops_.empty()) return;
    const Vector3 eye = camera.transform().position();
    glDisable(GL_CULL_FACE);
    for (const auto& [renderer, backdrop] : backdrops_) {
        const auto* filter = renderer->getComponent<MeshFilter>();
        const auto* buffers = filter ? cache_.mesh(filter->mesh) : nullptr;
        if (!buffers) continue;
        // Round the camera, inside its far plane: the world's edge is never reached.
        const float radius = camera.farClipPlane * backdrop->farShare;
        const float height = std::min(1.0f, radius / backdrop->fullHeightReach);
        const float foot = renderer->transform().position().y;
        static const Material kDefault;
        drawGeometry(*buffers, Matrix4x4::trs({eye.x, foot, eye.z}, Quaternion::identity(), {radius, height, radius}),
                     renderer->sharedMaterial() ? *renderer->sharedMaterial() : kDefault, viewProj, stats);
    }
    glEnable(GL_CULL_FACE);
}

void SceneRenderer::drawSky(const Matrix4x4& viewProj, Vector3 eye, FrameStats& stats) {
    const Matrix4x4 inverse = viewProj.inverse();
    glUseProgram(sky_.id());
    glUniformMatrix4fv(skyInverseViewProj_, 1, GL_FALSE, inverse.data());
    glUniform3f(skyEye_, eye.x, eye.y, eye.z);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glBindVertexArray(streamVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    ++stats.drawCalls;
    ++stats.triangles;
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
        drawGeometry(*cube, model, colliderMaterial_, viewProj, stats);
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
        drawGeometry(*wheel, model, colliderMaterial_, viewProj, stats);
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
                if (Font::zeroWidth(cp)) continue;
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
