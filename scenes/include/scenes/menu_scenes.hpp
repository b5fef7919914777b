#pragma once
// The settings screen that mode selection and a race's pause panel open.

#include "engine/core/engine.hpp"
#include "menus/settings_screen.hpp"

namespace scenes {

// The settings screen on `canvas`, drawn over what the canvas holds so far: a modal page that
// hides and holds back everything beneath while it is open. Closed until its Open(); its Back
// button (or Escape) closes it.
SettingsScreen& buildSettingsScreen(engine::Engine& e, engine::GameObject& canvas);

}  // namespace scenes
