#pragma once
// Position, rotation and scale of a scene object, local to its parent, with the parent chain
// giving world values. Children keep their order. World reads walk the parent chain; the world
// position and rotation are kept until the next change that raises changeCount.

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

class GameObject;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    Vector3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vector3 p) {
        localPosition_ = p;
        markChanged();
    }
    Quaternion localRotation() const { return localRotation_; }
    void setLocalRotation(Quaternion q) {
        localRotation_ = q.normalized();
        markChanged();
    }
    Vector3 localScale() const { return localScale_; }
    void setLocalScale(Vector3 s) {
        localScale_ = s;
        markChanged();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vector3 degrees) { setLocalRotation(Quaternion::euler(degrees)); }

    Vector3 position() const;
    void setPosition(Vector3 world);
    Quaternion rotation() const;
    void setRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vector3 degrees) { setRotation(Quaternion::euler(degrees)); }
    // Product of the scales up the chain (exact only without rotated, non-uniform parents).
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 right() const { return rotation() * Vector3::right(); }

    // Local point to world, and back; directions ignore position and scale.
    Vector3 transformPoint(Vector3 local) const;
    Vector3 inverseTransformPoint(Vector3 world) const;
    Vector3 transformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 inverseTransformDirection(Vector3 world) const { return rotation().inverse() * world; }

    // Turn by Euler angles (degrees), or by `degrees` about `axis`, in the local or the world axes.
    void rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void rotate(Vector3 axis, float degrees, Space space = Space::Self);
    void translate(Vector3 delta, Space space = Space::Self);
    // Turn so that forward points at `target` and up is as close to `worldUp` as possible.
    void lookAt(Vector3 target, Vector3 worldUp = Vector3::up());

    Transform* parent() const { return parent_; }
    // Re-parents (nullptr: to the scene root). With worldPositionStays the world pose is kept.
    void setParent(Transform* parent, bool worldPositionStays = true);
    Transform& root();
    bool isChildOf(const Transform& ancestor) const;

    int childCount() const { return static_cast<int>(children_.size()); }
    Transform& child(int index) const { return *children_.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& children() const { return children_; }
    int siblingIndex() const;
    // Descendant by a '/'-separated path of names, e.g. "Body/Wheel FL"; nullptr when absent.
    Transform* find(std::string_view path) const;

    // Raised on this transform and all its descendants by every write of a position, rotation or
    // scale (even of the value it had) and by re-parenting; never lowered by the engine. Raised on
    // a new transform. Whoever watches for changes lowers it after looking.
    bool hasChanged() const { return hasChanged_; }
    void setHasChanged(bool on) { hasChanged_ = on; }
    // Goes up with every change that raises hasChanged, so several watchers can each keep the
    // value they last saw instead of sharing the flag.
    std::uint64_t changeCount() const { return changeCount_; }
    // A watched transform also raises watchedChanges with each such change: a reader of many
    // mostly still transforms looks at each of them only after it rose. Watching never stops.
    void watch() { watched_ = true; }
    static std::uint64_t watchedChanges() { return watchedChanges_.load(std::memory_order_relaxed); }

private:
    friend class GameObject;
    friend class Engine;
    void detachFromParent();
    // Both rotate overloads: applies `turn` after the local rotation (Self) or the world one.
    void rotateBy(Quaternion turn, Space space);
    // Raises hasChanged and changeCount here and below.
    void markChanged();
    // Drops the kept world position and rotation here and below, for changes made around
    // markChanged (a detach before destruction, a copy's first values).
    void forgetWorldPose();

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_ = Vector3::one();
    bool hasChanged_ = true;
    bool watched_ = false;
    std::uint64_t changeCount_ = 0;
    static std::atomic<std::uint64_t> watchedChanges_;
    // The world position and rotation as worked out at change count positionAt_ / rotationAt_.
    static constexpr std::uint64_t kNotKept = ~std::uint64_t{0};
    mutable Vector3 worldPosition_{};
    mutable Quaternion worldRotation_{};
    mutable std::uint64_t positionAt_ = kNotKept;
    mutable std::uint64_t rotationAt_ = kNotKept;
};

}  // namespace engine
