// Tracking on the main thread, each frame: the player's camera, what it sees of each ad's image
// objects (impressions), and what the frame's taps hit (clicks).

#include <algorithm>

#include "client_impl.hpp"
#include "engine/collider.hpp"
#include "engine/engine.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace engine::nativeads {

namespace {

constexpr int kGrid = 5;  // samples per side of an image object's face
constexpr float kVisibleShare = 0.5f;
constexpr double kImpressionSeconds = 1.0;
constexpr double kTimeEpsilon = 1e-6;
constexpr int kMaxPassThrough = 8;  // own colliders a sight line may pass before it gives up

float axis(Vector3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
void setAxis(Vector3& v, int i, float value) { (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value; }

float viewportArea(const Camera& c) {
    const float x0 = std::clamp(c.rect.x, 0.0f, 1.0f), x1 = std::clamp(c.rect.x + c.rect.width, 0.0f, 1.0f);
    const float y0 = std::clamp(c.rect.y, 0.0f, 1.0f), y1 = std::clamp(c.rect.y + c.rect.height, 0.0f, 1.0f);
    return std::max(0.0f, x1 - x0) * std::max(0.0f, y1 - y0);
}

void findCamera(const Transform& t, Camera*& best, float& bestArea) {
    const GameObject& object = t.gameObject();
    if (!object.activeInHierarchy()) return;
    for (const auto& c : object.components()) {
        auto* camera = dynamic_cast<Camera*>(c.get());
        if (!camera || !camera->isActiveAndEnabled()) continue;
        const float area = viewportArea(*camera);
        if (!best || area > bestArea || (area == bestArea && camera->depth > best->depth)) {
            best = camera;
            bestArea = area;
        }
    }
    for (const Transform* child : t.children()) findCamera(*child, best, bestArea);
}

// The front face of a mesh: the side of its bounds across its thinnest axis that its normals
// point to (a flat quad's one face; a box's face towards where most normals point).
MeshFace faceOf(const Mesh& mesh) {
    MeshFace face;
    face.mesh = &mesh;
    const Bounds b = mesh.bounds();
    const Vector3 size = b.size();
    int thin = 0;
    for (int i = 1; i < 3; ++i)
        if (axis(size, i) < axis(size, thin)) thin = i;
    Vector3 sum{};
    for (const Vector3& n : mesh.normals()) sum += n;
    const float towards = axis(sum, thin) < 0 ? -1.0f : 1.0f;
    Vector3 normal{};
    setAxis(normal, thin, towards);
    face.normal = normal;
    const int u = (thin + 1) % 3, v = (thin + 2) % 3;
    face.corner = b.min;
    setAxis(face.corner, thin, towards > 0 ? axis(b.max, thin) : axis(b.min, thin));
    setAxis(face.edgeU, u, axis(size, u));
    setAxis(face.edgeV, v, axis(size, v));
    return face;
}

}  // namespace

Camera* Client::Impl::playerCamera() const {
    Camera* best = nullptr;
    float bestArea = 0;
    for (const Transform* root : engine.roots()) findCamera(*root, best, bestArea);
    return best;
}

void Client::Impl::measure(Camera& camera) {
    const double dt = engine.time().deltaTime;
    for (std::size_t i = 0; i < tracked.size(); ++i) {
        NativeAd::State* ad = tracked[i];
        if (!ad) continue;
        bool inView = false;
        for (auto& r : ad->objects)
            if (r.role == AdRole::Image && visibleFraction(*ad, r, camera) >= kVisibleShare) {
                inView = true;
                break;
            }
        if (!inView) {
            ad->continuousSeconds = 0;
            continue;
        }
        ad->secondsInView += dt;
        ad->continuousSeconds += dt;
        if (!ad->impression && ad->continuousSeconds + kTimeEpsilon >= kImpressionSeconds) countImpression(*ad);
    }
}

float Client::Impl::visibleFraction(const NativeAd::State& ad, NativeAd::State::Registration& image,
                                    const Camera& camera) {
    GameObject& object = *image.object;
    if (!object.activeInHierarchy()) return 0;
    const auto* renderer = object.getComponent<MeshRenderer>();
    const auto* filter = object.getComponent<MeshFilter>();
    if (!renderer || !renderer->isActiveAndEnabled() || !filter || !filter->mesh) return 0;
    if (image.face.mesh != filter->mesh.get()) image.face = faceOf(*filter->mesh);
    const MeshFace& face = image.face;
    const Transform& t = object.transform();
    const Vector3 eye = camera.transform().position();
    const Vector3 center = t.transformPoint(face.corner + face.edgeU * 0.5f + face.edgeV * 0.5f);
    const Vector3 normal = t.transformDirection(face.normal);
    if (Vector3::dot(eye - center, normal) <= 0) return 0;  // seen from behind, or edge on

    const Application& app = engine.application();
    const float aspect = camera.aspect(app.screenWidth, app.screenHeight);
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 projection = camera.projectionMatrix(aspect);
    int visible = 0;
    for (int iu = 0; iu < kGrid; ++iu) {
        for (int iv = 0; iv < kGrid; ++iv) {
            const float fu = (static_cast<float>(iu) + 0.5f) / kGrid, fv = (static_cast<float>(iv) + 0.5f) / kGrid;
            const Vector3 point = t.transformPoint(face.corner + face.edgeU * fu + face.edgeV * fv);
            const Vector3 inView = view.multiplyPoint3x4(point);
            const float depth = -inView.z;
            if (depth < camera.nearClipPlane || depth > camera.farClipPlane) continue;
            const Vector3 ndc = projection.multiplyPoint(inView);
            if (ndc.x < -1 || ndc.x > 1 || ndc.y < -1 || ndc.y > 1) continue;
            if (unobstructed(ad, eye, point)) ++visible;
        }
    }
    return static_cast<float>(visible) / static_cast<float>(kGrid * kGrid);
}

bool Client::Impl::unobstructed(const NativeAd::State& ad, Vector3 from, Vector3 to) const {
    const Vector3 line = to - from;
    const float length = line.magnitude();
    if (length < 1e-4f) return true;
    const Vector3 direction = line / length;
    // Short of the point itself: a collider that only touches the face (its own box, a frame
    // behind it) does not hide it.
    float remaining = length * 0.999f - 0.005f;
    Vector3 origin = from;
    for (int i = 0; i < kMaxPassThrough && remaining > 0; ++i) {
        RaycastHit hit;
        if (!raycast(engine, origin, direction, remaining, hit)) return true;
        if (!hit.collider || !ad.owns(hit.collider->gameObject())) return false;
        const float step = hit.distance + 1e-3f;
        origin += direction * step;
        remaining -= step;
    }
    return true;
}

void Client::Impl::countImpression(NativeAd::State& ad) {
    const std::shared_ptr<NativeAd> keep = ad.self.lock();
    if (!keep) return;
    ad.impression = true;
    sendTrackers(ad.markup.impressionTrackers);
    ad.loader->withOwner([](AdLoader& owner) { owner.onAdImpression.raise(owner, {}); });
    keep->onPaidEvent.raise(*keep, {ad.markup.value});
}

void Client::Impl::handleTaps(Camera& camera) {
    const auto taps = engine.input().taps();
    if (taps.empty()) return;
    const Application& app = engine.application();
    const float w = static_cast<float>(std::max(app.screenWidth, 1)),
                h = static_cast<float>(std::max(app.screenHeight, 1));
    const float aspect = camera.aspect(app.screenWidth, app.screenHeight);
    for (const Vector2 tap : taps) {
        if (camera.rect.width <= 0 || camera.rect.height <= 0) return;
        const Vector2 viewport{(tap.x / w - camera.rect.x) / camera.rect.width,
                               ((h - tap.y) / h - camera.rect.y) / camera.rect.height};
        if (viewport.x < 0 || viewport.x > 1 || viewport.y < 0 || viewport.y > 1) continue;
        const Ray ray = camera.viewportPointToRay(viewport, aspect);
        RaycastHit hit;
        if (!raycast(engine, ray.origin, ray.direction, camera.farClipPlane - camera.nearClipPlane, hit) ||
            !hit.collider)
            continue;
        // The ad whose registered object is nearest above the hit object.
        NativeAd::State* clicked = nullptr;
        AdRole role = AdRole::Image;
        for (const Transform* t = &hit.collider->gameObject().transform(); t && !clicked; t = t->parent()) {
            for (NativeAd::State* ad : tracked) {
                if (!ad) continue;
                for (const auto& r : ad->objects)
                    if (r.object == &t->gameObject()) {
                        clicked = ad;
                        role = r.role;
                        break;
                    }
                if (clicked) break;
            }
        }
        if (clicked) click(*clicked, role);
    }
}

void Client::Impl::click(NativeAd::State& ad, AdRole role) {
    const std::shared_ptr<NativeAd> keep = ad.self.lock();
    if (!keep) return;
    if (role == AdRole::AdChoices) {
        openLink(ad.markup.privacyUrl);
        return;
    }
    ad.loader->withOwner([](AdLoader& owner) { owner.onAdClicked.raise(owner, {}); });
    sendTrackers(ad.markup.clickTrackers);
    ad.loader->withOwner([](AdLoader& owner) { owner.onAdOpening.raise(owner, {}); });
    openLink(ad.markup.linkUrl);
}

}  // namespace engine::nativeads
