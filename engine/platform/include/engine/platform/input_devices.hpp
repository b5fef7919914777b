#pragma once
// Keyboard and game controllers feeding the engine's virtual input:
// - keys by name ("a", "left", "escape", "backslash", "f3", ...), and the buttons "Submit"
//   (return, controller A), "Cancel" (escape, controller B) and "Jump" (space);
// - taps: the left mouse button's presses and touches, at window pixels from the top-left;
// - the axes "Horizontal" and "Vertical": arrows and WASD give exactly -1, 0 or 1 (opposite
//   keys together give 0); a controller's left stick, triggers (right forward, left back) and
//   d-pad, with a dead zone that gives exactly 0 and a full-tilt band that gives exactly ±1.

#include <SDL.h>
#include <string_view>
#include <vector>

#include "engine/core/input.hpp"

namespace engine::platform {

class InputDevices {
public:
    explicit InputDevices(Input& input) : input_(input) {}
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;
    ~InputDevices();

    // Takes one window event; returns whether it was keyboard or controller input (a tap is
    // pointer input: false).
    bool handle(const SDL_Event& event);
    // Opens the controllers already plugged in.
    void openControllers();

    // The engine's name of a key; empty for keys the game does not name.
    static std::string_view keyName(SDL_Keycode key);
    // A stick or trigger reading as an axis value: 0 in the dead zone, else -1 or 1.
    static float stickValue(Sint16 raw);
    // -1, 0 or 1 from two opposing keys.
    static float keyAxis(bool negative, bool positive) { return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f); }

private:
    static Vector2 windowPixel(Uint32 windowId, int x, int y);
    void setKey(SDL_Keycode key, bool down);
    void updateKeyboardAxes();
    void updateControllerAxes(SDL_GameController* controller);

    Input& input_;
    std::vector<SDL_GameController*> controllers_;
};

}  // namespace engine::platform
