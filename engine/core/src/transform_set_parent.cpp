// Re-parenting: moves the transform between its parent's children and the scene's roots, and
// switches the object on or off when its new parent's state says so.

#include <algorithm>

#include "engine/core/engine.hpp"

namespace engine {

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || (parent && parent->isChildOf(*this))) return;
    Engine& e = owner_->engine();
    Vector3 pos = position();
    Quaternion rot = rotation();
    if (parent_) {
        detachFromParent();
    } else {
        auto& roots = e.roots_;
        roots.erase(std::find(roots.begin(), roots.end(), this));
    }
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    else e.roots_.push_back(this);
    if (worldPositionStays) {
        setPosition(pos);
        setRotation(rot);
    }
    markChanged();
    bool shouldBeActive = owner_->activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    if (shouldBeActive && !owner_->activeInHierarchy_) e.activate(*owner_);
    else if (!shouldBeActive && owner_->activeInHierarchy_) e.deactivate(*owner_);
}

}  // namespace engine
