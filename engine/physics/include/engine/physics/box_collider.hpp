#pragma once
// A box collider: `size` and `center` in the object's local coordinates, scaled by the object's
// scale.

#include "engine/core/math.hpp"
#include "engine/physics/shape_collider.hpp"

namespace engine {

class BoxCollider : public ComponentOf<BoxCollider, ShapeCollider> {
public:
    Vector3 size() const { return size_; }
    void setSize(Vector3 size) {
        size_ = size;
        shapeChanged();
    }
    Vector3 center() const { return center_; }
    void setCenter(Vector3 center) {
        center_ = center;
        shapeChanged();
    }

private:
    Vector3 size_ = Vector3::one();
    Vector3 center_{};
};

}  // namespace engine
