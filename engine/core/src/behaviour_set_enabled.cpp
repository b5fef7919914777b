// The enabled flag: the engine calls onEnable or onDisable when it changes on a live object.

#include "engine/core/engine.hpp"

namespace engine {

void Behaviour::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (owner_) owner_->engine().onBehaviourEnabledChanged(*this);
}

}  // namespace engine
