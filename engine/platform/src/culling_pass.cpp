/*
 * Gathers what a frame draws from the scene tree, then picks out what each view can see. The
 * public walk refills the lists in frame_, and both the choice of main camera and the culling of
 * meshes read them, so it has to run first. Culling overwrites the opaque and transparent lists on
 * each call, so one view's lists must be used before the next view is culled. Instanced copies are
 * chosen one by one, and their indices go to frame_.cache. The lists hold plain pointers into
 * components, so they are good only while those components live.
 */
#include "culling_pass.hpp"

#include <algorithm>

#include "engine/core/small_sort.hpp"

namespace engine::platform {

namespace {

// Copies smaller than this many metres across are only sent near the eye (further out they are a
// few pixels under the haze).
constexpr float kSmallCopy = 2.5f;

}  // namespace

void CullingPass::collect(Engine& engine, bool colliders) {
    frame_.cameras.clear();
    frame_.lights.clear();
    frame_.meshes.clear();
    frame_.instanced.clear();
    frame_.texts.clear();
    frame_.boxes.clear();
    frame_.wheels.clear();
    frame_.backdrops.clear();
    for (Transform* root : engine.roots()) collect(*root, colliders);
    // Lowest depth first: mainCamera relies on this order to settle ties.
    insertionSort(frame_.cameras.begin(), frame_.cameras.end(),
                  [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
}

// Runs the dynamic_casts once per concrete type and remembers the answer, so later components of
// that type cost a pointer comparison. Should one type have two type_info addresses, it merely
// gets a second entry with the same answers. collect finishes with each returned reference before
// asking again, as adding an entry may move the others.
const CullingPass::KindOf& CullingPass::kindOf(const Component& component) {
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
    // The collider flags stand apart from the kind: a box collider is Kind::Other for drawing, yet
    // is still found for the collider view.
    kinds_.push_back(
        {type, kind, dynamic_cast<const BoxCollider*>(c) != nullptr, dynamic_cast<const WheelCollider*>(c) != nullptr});
    return kinds_.back();
}

// An inactive object ends the walk for its whole subtree, so its children are not visited.
void CullingPass::collect(Transform& t, bool colliders) {
    GameObject& object = t.gameObject();
    if (!object.activeInHierarchy()) return;
    // Marks where this object's own meshes begin, so that a backdrop can claim them whichever
    // order the components come in.
    const size_t firstMesh = frame_.meshes.size();
    const Backdrop* backdrop = nullptr;
    for (const auto& c : object.components()) {
        Component* component = c.get();
        const KindOf& k = kindOf(*component);
        if (colliders && k.box)
            if (auto* box = static_cast<BoxCollider*>(component); box->enabled() && !box->isTrigger())
                frame_.boxes.push_back(box);
        if (colliders && k.wheel)
            if (auto* wheel = static_cast<WheelCollider*>(component); wheel->enabled()) frame_.wheels.push_back(wheel);
        switch (k.kind) {
            case Kind::Mesh:
                if (auto* mesh = static_cast<MeshRenderer*>(component); mesh->isActiveAndEnabled())
                    frame_.meshes.push_back(mesh);
                break;
            case Kind::Copies:
                if (auto* copies = static_cast<MeshInstances*>(component);
                    copies->isActiveAndEnabled() && copies->mesh && !copies->poses.empty())
                    frame_.instanced.push_back(copies);
                break;
            case Kind::Text:
                if (auto* text = static_cast<TextMesh*>(component); text->isActiveAndEnabled() && !text->text.empty())
                    frame_.texts.push_back(text);
                break;
            case Kind::Camera:
                if (auto* camera = static_cast<Camera*>(component); camera->isActiveAndEnabled())
                    frame_.cameras.push_back(camera);
                break;
            case Kind::Light:
                if (auto* light = static_cast<Light*>(component); light->isActiveAndEnabled() && light->intensity > 0)
                    frame_.lights.push_back(light);
                break;
            case Kind::Backdrop: backdrop = static_cast<const Backdrop*>(component); break;
            case Kind::Other: break;
        }
    }
    // Moves this object's meshes from the ordinary list to the backdrops. This must come before
    // the children are walked, or their meshes would be taken too.
    if (backdrop) {
        for (size_t i = firstMesh; i < frame_.meshes.size(); ++i)
            frame_.backdrops.emplace_back(frame_.meshes[i], backdrop);
        frame_.meshes.resize(firstMesh);
    }
    for (Transform* child : t.children()) collect(*child, colliders);
}

// Picks the perspective camera that covers the most pixels, or null when none covers any. In a
// 1280 by 720 window a full-size camera counts 921600 and one with a quarter of each side 57600,
// so the first wins.
const Camera* CullingPass::mainCamera(int width, int height) const {
    const Camera* best = nullptr;
    float bestArea = 0;
    // Cameras are in drawing order: on a tie the later one, drawn over the other, wins.
    for (const Camera* c : frame_.cameras) {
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

void CullingPass::cull(const View& view) {
    frame_.opaque.clear();
    frame_.transparent.clear();
    for (const MeshRenderer* r : frame_.meshes) {
        const auto* filter = r->getComponent<MeshFilter>();
        if (!filter || !filter->mesh) continue;
        const Bounds box = r->bounds();
        if (!visible(box, view.viewProj)) continue;
        const bool transparent = r->sharedMaterial() && r->sharedMaterial()->transparent;
        // Map views leave out things whose longest side is under kSmallThing, transparent ones
        // included.
        if (view.map) {
            const Vector3 size = box.size();
            if (std::max({size.x, size.y, size.z}) < kSmallThing) continue;
        }
        // Keeps the distance from the eye to the box's centre beside the renderer, as a key for
        // ordering by depth; nothing is sorted here.
        if (transparent) {
            frame_.transparent.emplace_back(Vector3::distance(view.eye, box.center()), r);
            continue;
        }
        // Stores the address of the filter's own mesh member, so the entry follows that member and
        // must not outlive the filter.
        frame_.opaque.emplace_back(r, view.map && filter->coarseMesh ? &filter->coarseMesh : &filter->mesh);
    }
}

// Returns the count for the full-detail copies only: 0 can still come with far copies handed to
// showFar. The spheres must match copies.poses index for index, since the indices gathered from
// one select from the other.
GLsizei CullingPass::showCopies(const MeshInstances& copies, GpuCache::InstanceBuffers& buffers, const Matrix4x4& world,
                                const Matrix4x4& viewProj, Vector3 eye, float smallReach, float reach,
                                float farDistance, const SunFootprint* footprint) {
    // Reset before any early return, so that no far copies linger from the view before.
    buffers.farCount = 0;
    if (!visible(transformBounds(buffers.localBounds, world), viewProj)) return 0;
    // Copy by copy: only those in the volume go to the driver, so a row of trees round the whole
    // circuit costs the vertices of the few in view.
    const Frustum frustum(viewProj);
    // A sphere grown by the largest scale still encloses its copy when the axes are scaled
    // differently.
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
        // The limit grows with the copy's size: with a reach of 300 and a radius of 5, a copy is
        // kept up to 310 away. Both sides are squared to spare a square root.
        if (away > (reach + 2 * radius) * (reach + 2 * radius)) continue;
        if (!frustum.touches(centre, radius) || (footprint && !footprint->overlaps(centre, radius))) continue;
        const bool far = split && away > farDistance * farDistance;
        (far ? farCopies_ : shownCopies_).push_back(static_cast<int>(i));
    }
    // Comes before the return below, as a view may have far copies and no near ones.
    if (!farCopies_.empty()) frame_.cache.showFar(buffers, copies.poses, farCopies_);
    if (shownCopies_.empty()) return 0;
    // Equal sizes mean that every copy passed and none went to the far list, so no selection by
    // index is needed.
    if (shownCopies_.size() == copies.poses.size()) return frame_.cache.showAll(buffers, copies.poses);
    return frame_.cache.showSome(buffers, copies.poses, shownCopies_);
}

}  // namespace engine::platform
