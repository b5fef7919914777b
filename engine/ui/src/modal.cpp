/*
 * Tells whether an object is the given ancestor or lies beneath it, by climbing its parents.
 */
#include "engine/ui/modal.hpp"

#include "engine/core/game_object.hpp"

namespace engine::ui {

bool isInside(const GameObject& object, const GameObject& ancestor) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (&t->gameObject() == &ancestor) return true;
    return false;
}

}  // namespace engine::ui
