// Tracking on the main thread, each frame: the player's camera, what it sees of each ad's image
// objects (impressions), and what the frame's taps hit (clicks).

#include <algorithm>

#include "client_impl.hpp"
#include "engine/core/collider.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/matrix.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace engine::nativeads {

namespace {

constexpr int kGrid = 5;       // points per side of an image object's face, checked against the view
constexpr int kSightGrid = 3;  // points per side that sight lines are cast to
// Half of a face is in view when at least half of its points are, rounded up (13 of 25, 5 of 9).
constexpr double kImpressionSeconds = 1.0;
constexpr double kTimeEpsilon = 1e-6;
constexpr int kMaxPassThrough = 8;  // own colliders a sight line may pass before it gives up
// Sight lines (ray casts) are cast ten times a second of game time, as viewability measures
// sample; what the camera's view holds is checked every frame.
constexpr double kSightInterval = 0.1;
// Once an ad has its impression only its time in view is at stake: its sight lines go out every
// fifth round (twice a second), each ad on its own turn.
constexpr std::uint64_t kRoundsAfterImpression = 5;

float axis(Vector3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
void setAxis(Vector3& v, int i, float value) { (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value; }

float viewportArea(const Camera& c) {
    const float x0 = std::clamp(c.rect.x, 0.0f, 1.0f), x1 = std::clamp(c.rect.x + c.rect.width, 0.0f, 1.0f);
    const float y0 = std::clamp(c.rect.y, 0.0f, 1.0f), y1 = std::clamp(c.rect.y + c.rect.height, 0.0f, 1.0f);
    return std::max(0.0f, x1 - x0) * std::max(0.0f, y1 - y0);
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
    engine.forEachComponentOfType<Camera>([&](Camera& camera) {
        if (!camera.isActiveAndEnabled()) return;
        const float area = viewportArea(camera);
        if (!best || area > bestArea || (area == bestArea && camera.depth > best->depth)) {
            best = &camera;
            bestArea = area;
        }
    });
    return best;
}

// What one frame's measure needs of the camera and the physics world, worked out once.
struct Client::Impl::Sight {
    const Camera& camera;
    Vector3 eye;
    Matrix4x4 viewProjection;
    const PhysicsWorld* world;  // null: nothing hides anything
    bool sightRound;            // this frame casts the on-screen faces' sight lines
    std::uint64_t round;        // the number of that round
};

void Client::Impl::measure(Camera& camera) {
    const double dt = engine.time().deltaTime;
    const Application& app = engine.application();
    const float aspect = camera.aspect(app.screenWidth, app.screenHeight);
    const Sight sight{camera,
                      camera.transform().position(),
                      camera.projectionMatrix(aspect) * camera.worldToCameraMatrix(),
                      PhysicsWorld::of(engine),
                      engine.time().time >= sightDue,
                      sightRounds};
    if (sight.sightRound) {
        sightDue = engine.time().time + kSightInterval;
        ++sightRounds;
    }
    for (std::size_t i = 0; i < tracked.size(); ++i) {
        NativeAd::State* ad = tracked[i];
        if (!ad) continue;
        bool inView = false;
        for (auto& r : ad->objects)
            if (r.role == AdRole::Image && halfVisible(*ad, r, sight, i)) {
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

// Whether at least half of the face is in view: every frame, at least half of its sample points
// inside the camera's view and the face seen from its front; and at the last sight lines at least
// half of them also in sight. Sight lines go out in a round each kSightInterval of game time
// (after the ad's impression, in every kRoundsAfterImpression-th round only) and whenever the face
// comes on screen. Each count stops as soon as its answer is known.
bool Client::Impl::halfVisible(const NativeAd::State& ad, NativeAd::State::Registration& image, const Sight& sight,
                               std::size_t turn) {
    const bool wasOnScreen = image.onScreen;
    image.onScreen = false;
    if (!image.object->activeInHierarchy() || !placeFace(image)) return false;
    const Vector3 corner = image.corner, edgeU = image.edgeU, edgeV = image.edgeV;
    const Vector3 center = corner + edgeU * 0.5f + edgeV * 0.5f;
    if (Vector3::dot(sight.eye - center, image.front) <= 0) return false;  // seen from behind, or edge on

    // At least half of a grid's points across the face pass `test`: it stops once that is known.
    auto half = [&](int grid, auto&& test) {
        const int samples = grid * grid, needed = (samples + 1) / 2;
        int passed = 0;
        for (int i = 0; i < samples; ++i) {
            if (passed >= needed) return true;
            if (passed + (samples - i) < needed) return false;
            const float fu = (static_cast<float>(i / grid) + 0.5f) / static_cast<float>(grid);
            const float fv = (static_cast<float>(i % grid) + 0.5f) / static_cast<float>(grid);
            passed += test(corner + edgeU * fu + edgeV * fv) ? 1 : 0;
        }
        return passed >= needed;
    };
    // The view is convex: a face whose four corners are inside it is wholly inside, and one whose
    // corners are all beyond the same side of it is wholly outside; only the others are counted.
    const Vector3 corners[] = {corner, corner + edgeU, corner + edgeV, corner + edgeU + edgeV};
    unsigned inside = 0, outsideAll = ~0u;
    for (const Vector3& c : corners) {
        const unsigned out = outcode(sight, c);
        inside += out == 0 ? 1 : 0;
        outsideAll &= out;
    }
    if (outsideAll != 0) return false;
    image.onScreen = inside == 4 || half(kGrid, [&](Vector3 p) { return inFrustum(sight, p); });
    if (!image.onScreen) return false;
    const bool due = sight.sightRound && (!ad.impression || (sight.round + turn) % kRoundsAfterImpression == 0);
    if (!wasOnScreen || due)
        image.inSight = half(kSightGrid, [&](Vector3 p) { return inFrustum(sight, p) && unobstructed(ad, sight, p); });
    return image.inSight;
}

bool Client::Impl::placeFace(NativeAd::State::Registration& r) {
    GameObject& object = *r.object;
    if (!r.renderer) r.renderer = object.getComponent<MeshRenderer>();
    if (!r.filter) r.filter = object.getComponent<MeshFilter>();
    const MeshRenderer* renderer = r.renderer;
    const MeshFilter* filter = r.filter;
    if (!renderer || !renderer->isActiveAndEnabled() || !filter || !filter->mesh) return false;
    if (r.face.mesh != filter->mesh.get()) {
        r.face = faceOf(*filter->mesh);
        r.placed = false;
    }
    const std::uint64_t pose = object.transform().changeCount();
    if (!r.placed || r.placedAt != pose) {
        // The object's transform is affine: the face's corner and edges in the world give every point.
        const MeshFace& face = r.face;
        const Matrix4x4 toWorld = localToWorldMatrix(object.transform());
        r.corner = toWorld.multiplyPoint3x4(face.corner);
        r.edgeU = toWorld.multiplyVector(face.edgeU);
        r.edgeV = toWorld.multiplyVector(face.edgeV);
        // The front: across the face's plane on the side its normal moves to (scaled or mirrored
        // transforms keep the normal on the same side of the plane).
        r.front = Vector3::cross(r.edgeU, r.edgeV);
        if (Vector3::dot(r.front, toWorld.multiplyVector(face.normal)) < 0) r.front = -r.front;
        r.placed = true;
        r.placedAt = pose;
    }
    return true;
}

// Clip space: inside when |x|, |y| and |z| are at most w. One bit for each side the point is
// beyond: left, right, below, above, nearer than the near plane, farther than the far one.
unsigned Client::Impl::outcode(const Sight& sight, Vector3 point) {
    const Matrix4x4& m = sight.viewProjection;
    auto row = [&](int r) { return m(r, 0) * point.x + m(r, 1) * point.y + m(r, 2) * point.z + m(r, 3); };
    const float x = row(0), y = row(1), z = row(2), w = row(3);
    return (x < -w ? 1u : 0u) | (x > w ? 2u : 0u) | (y < -w ? 4u : 0u) | (y > w ? 8u : 0u) | (z < -w ? 16u : 0u) |
           (z > w ? 32u : 0u);
}

bool Client::Impl::inFrustum(const Sight& sight, Vector3 point) { return outcode(sight, point) == 0; }

bool Client::Impl::unobstructed(const NativeAd::State& ad, const Sight& sight, Vector3 to) const {
    if (!sight.world) return true;
    const Vector3 line = to - sight.eye;
    const float length = line.magnitude();
    if (length < 1e-4f) return true;
    const Vector3 direction = line / length;
    // Short of the point itself: a collider that only touches the face (its own box, a frame
    // behind it) does not hide it.
    float remaining = length * 0.999f - 0.005f;
    Vector3 origin = sight.eye;
    for (int i = 0; i < kMaxPassThrough && remaining > 0; ++i) {
        RaycastHit hit;
        if (!sight.world->raycast(origin, direction, remaining, hit)) return true;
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
    const Input& input = engine.input();
    const auto taps = input.taps();
    // A paused game (time scale 0) is clicked on its menus, never on its ads.
    if (taps.empty() || engine.time().timeScale <= 0) return;
    if (camera.rect.width <= 0 || camera.rect.height <= 0) return;
    const Application& app = engine.application();
    const float w = static_cast<float>(std::max(app.screenWidth, 1)),
                h = static_cast<float>(std::max(app.screenHeight, 1));
    const float aspect = camera.aspect(app.screenWidth, app.screenHeight);
    for (std::size_t i = 0; i < taps.size(); ++i) {
        if (input.tapTaken(i)) continue;  // on the interface, over the world
        const Vector2 viewport{(taps[i].x / w - camera.rect.x) / camera.rect.width,
                               ((h - taps[i].y) / h - camera.rect.y) / camera.rect.height};
        if (viewport.x < 0 || viewport.x > 1 || viewport.y < 0 || viewport.y > 1) continue;
        const Ray ray = camera.viewportPointToRay(viewport, aspect);
        RaycastHit hit;
        // The first collider on the ray decides: anything in front of an ad takes the tap.
        if (!raycast(engine, ray.origin, ray.direction, camera.farClipPlane - camera.nearClipPlane, hit) ||
            !hit.collider)
            continue;
        // The ad whose registered object is nearest above the hit object.
        NativeAd::State* clicked = nullptr;
        NativeAd::State::Registration* target = nullptr;
        for (const Transform* t = &hit.collider->gameObject().transform(); t && !clicked; t = t->parent()) {
            for (NativeAd::State* ad : tracked) {
                if (!ad) continue;
                for (auto& r : ad->objects)
                    if (r.object == &t->gameObject()) {
                        clicked = ad;
                        target = &r;
                        break;
                    }
                if (clicked) break;
            }
        }
        if (!clicked) continue;
        // An object that shows a face is clicked from its front only, not through its back.
        if (placeFace(*target) && Vector3::dot(ray.direction, target->front) >= 0) continue;
        click(*clicked, target->role);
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
