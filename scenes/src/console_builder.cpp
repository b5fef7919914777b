// The overlay log console: one object for the whole run, made with the first scene.

#include "devtools/console/console_gui_controller.hpp"
#include "scenes/scenes.hpp"

namespace scenes {

void placeConsole(engine::Engine& e) {
    // Coming back to the first scene finds the console of the first visit still there.
    if (e.findObjectOfType<Cindral::ConsoleGUIController>()) return;
    auto& console = e.createObject("ConsoleGUI").addComponent<Cindral::ConsoleGUIController>();
    console.ShowConsole = false;
    console.DoNotDestroyOnLoad = true;
    // Over the top half, so the pause panel's buttons below stay in reach while it is open.
    console.GUIAnchor = Cindral::ConsoleGUIController::ConsoleGUIAnchor::Top;
}

void toggleConsole(engine::Engine& e) {
    if (auto* console = e.findObjectOfType<Cindral::ConsoleGUIController>()) console->ShowHideConsole();
}

}  // namespace scenes
