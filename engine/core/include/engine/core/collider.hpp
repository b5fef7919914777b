#pragma once
// Base of the physics layer's colliders. The core only needs what trigger dispatch reads:
// the collider's own enabled flag and whether it is a trigger volume.

#include "engine/core/component.hpp"

namespace engine {

class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& o) : Component(o), enabled_(o.enabled_), isTrigger_(o.isTrigger_) {}

    bool enabled() const { return enabled_; }
    virtual void setEnabled(bool on) { enabled_ = on; }
    bool isTrigger() const { return isTrigger_; }
    virtual void setTrigger(bool on) { isTrigger_ = on; }

private:
    bool enabled_ = true;
    bool isTrigger_ = false;
};

}  // namespace engine
