#pragma once
// A modal dialog: while its object is active, pointer events and key shortcuts reach only the
// objects inside the topmost active modal (in drawing order); everything beneath waits. Put it
// on the dialog's full-screen backdrop, which then also hides what lies beneath.

#include "engine/core/component.hpp"

namespace engine::ui {

class Modal : public BehaviourOf<Modal> {};

// Whether `object` is `ancestor` or lies under it.
bool isInside(const GameObject& object, const GameObject& ancestor);

}  // namespace engine::ui
