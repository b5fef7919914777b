/*
 * Stores a pose relative to the parent and derives the world pose by walking up the parent chain.
 * position() and rotation() keep their last result with the changeCount_ it was computed at;
 * markChanged() advances that count on the transform and all its descendants, so a moved ancestor
 * outdates their kept values. Setters for the world pose convert into the parent's space, store
 * the local value and then call markChanged().
 */
#include "engine/core/transform.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"

namespace engine {

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    if (positionAt_ != changeCount_) {
        worldPosition_ = parent_->transformPoint(localPosition_);
        positionAt_ = changeCount_;
    }
    return worldPosition_;
}

void Transform::setPosition(Vector3 world) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
    markChanged();
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    if (rotationAt_ != changeCount_) {
        worldRotation_ = parent_->rotation() * localRotation_;
        rotationAt_ = changeCount_;
    }
    return worldRotation_;
}

void Transform::setRotation(Quaternion world) {
    // Solves world = parent * local for the local rotation; normalizing keeps rounding errors from
    // piling up over many turns.
    Quaternion q = parent_ ? parent_->rotation().inverse() * world : world;
    localRotation_ = q.normalized();
    markChanged();
}

// Multiplies the scales per axis and ignores rotations between the levels, so it is approximate
// when a rotated child has an unevenly scaled parent.
Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::scale(parent_->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::transformPoint(Vector3 local) const {
    // Scale, then rotation, then offset; inverseTransformPoint undoes them in the reverse order,
    // from the root down.
    Vector3 p = localRotation_ * Vector3::scale(local, localScale_) + localPosition_;
    return parent_ ? parent_->transformPoint(p) : p;
}

Vector3 Transform::inverseTransformPoint(Vector3 world) const {
    Vector3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
    Vector3 r = localRotation_.inverse() * (p - localPosition_);
    // An axis scaled to 0 cannot be undone, so its coordinate becomes 0 rather than infinite or
    // NaN.
    auto safeDiv = [](float a, float s) { return s != 0 ? a / s : 0.0f; };
    return {safeDiv(r.x, localScale_.x), safeDiv(r.y, localScale_.y), safeDiv(r.z, localScale_.z)};
}

void Transform::rotate(Vector3 eulerDegrees, Space space) { rotateBy(Quaternion::euler(eulerDegrees), space); }

void Transform::rotate(Vector3 axis, float degrees, Space space) {
    rotateBy(Quaternion::angleAxis(degrees, axis), space);
}

void Transform::rotateBy(Quaternion turn, Space space) {
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes, on the left, as below, about
        // the world's.
        localRotation_ = (localRotation_ * turn).normalized();
        markChanged();
    } else {
        setRotation(turn * rotation());
    }
}

void Transform::translate(Vector3 delta, Space space) {
    setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

void Transform::lookAt(Vector3 target, Vector3 worldUp) {
    Vector3 dir = target - position();
    // Closer than about 1e-6 units there is no usable direction, and the rotation stays as it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    setRotation(Quaternion::lookRotation(dir, worldUp));
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// A transform counts as its own child here; setParent() relies on that to refuse itself and its
// descendants as parents.
bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

// Follows names separated by '/' through direct children, as in "arm/hand". The first match on
// each level is final, with no return to a later sibling of the same name. An empty path gives
// this transform.
Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (c->owner_->name() == name) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

std::atomic<std::uint64_t> Transform::watchedChanges_{0};

void Transform::markChanged() {
    hasChanged_ = true;
    ++changeCount_;
    // Relaxed order is enough for a plain count that publishes no other data.
    if (watched_) watchedChanges_.fetch_add(1, std::memory_order_relaxed);
    for (Transform* c : children_) c->markChanged();
}

// Detaching does not advance changeCount_, so without this a pose kept under the old parent could
// pass for current under the next one.
void Transform::forgetWorldPose() {
    positionAt_ = rotationAt_ = kNotKept;
    for (Transform* c : children_) c->forgetWorldPose();
}

// Leaves the transform in neither a child list nor the scene's roots; the caller must put it in
// one, as setParent() does after saving the world pose.
void Transform::detachFromParent() {
    if (!parent_) return;
    forgetWorldPose();
    auto& c = parent_->children_;
    c.erase(std::find(c.begin(), c.end(), this));
    parent_ = nullptr;
}

}  // namespace engine
