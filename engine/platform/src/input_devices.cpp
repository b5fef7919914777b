/*
 * Turns SDL events into the game's input state. Keys become held names and buttons, controllers
 * become the two axes and two of the same buttons, and a left click or a finger becomes a tap in
 * drawable pixels. Each event goes through handle, which writes to the shared input_; the axes are
 * worked out afresh from what is held at that moment, so key state has to be stored before they
 * are read. Opened controllers are kept in controllers_ until they are unplugged or the object is
 * destroyed.
 */
#include "engine/platform/input_devices.hpp"

#include <algorithm>
#include <cmath>

namespace engine::platform {

namespace {

// A stick or trigger past this share of its travel is full on. The controllers, like the keys and
// the on-screen buttons, give the game only -1, 0 and 1: the car controllers act on exactly those.
constexpr float kDeadZone = 0.25f;

struct NamedKey {
    SDL_Keycode key;
    std::string_view name;
};

// Letters and digits are not listed, as keyName works them out by arithmetic. A key found in
// neither place has no name and is not stored as held.
constexpr NamedKey kKeyNames[] = {
    {SDLK_SPACE, "space"},
    {SDLK_ESCAPE, "escape"},
    {SDLK_RETURN, "return"},
    {SDLK_KP_ENTER, "enter"},
    {SDLK_BACKSPACE, "backspace"},
    {SDLK_TAB, "tab"},
    {SDLK_BACKSLASH, "backslash"},
    {SDLK_LEFT, "left"},
    {SDLK_RIGHT, "right"},
    {SDLK_UP, "up"},
    {SDLK_DOWN, "down"},
    {SDLK_LSHIFT, "left shift"},
    {SDLK_RSHIFT, "right shift"},
    {SDLK_LCTRL, "left ctrl"},
    {SDLK_RCTRL, "right ctrl"},
    {SDLK_F1, "f1"},
    {SDLK_F2, "f2"},
    {SDLK_F3, "f3"},
    {SDLK_F4, "f4"},
    {SDLK_F5, "f5"},
    {SDLK_F6, "f6"},
    {SDLK_F7, "f7"},
    {SDLK_F8, "f8"},
    {SDLK_F9, "f9"},
    {SDLK_F10, "f10"},
    {SDLK_F11, "f11"},
    {SDLK_F12, "f12"},
};

}  // namespace

// A controller unplugged earlier has left the list by now, so it is not closed a second time.
InputDevices::~InputDevices() {
    for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
}

// The loop variable is SDL's device index, which is what opening takes. A controller that fails to
// open is skipped.
void InputDevices::openControllers() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i))
            if (SDL_GameController* c = SDL_GameControllerOpen(i)) controllers_.push_back(c);
}

// The views point at string constants, so they outlive the call. SDL's letter and digit codes run
// in sequence: SDLK_c minus SDLK_a is 2, and one character from place 2 is "c".
std::string_view InputDevices::keyName(SDL_Keycode key) {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
    static constexpr std::string_view kDigits = "0123456789";
    if (key >= SDLK_a && key <= SDLK_z) return kLetters.substr(static_cast<size_t>(key - SDLK_a), 1);
    if (key >= SDLK_0 && key <= SDLK_9) return kDigits.substr(static_cast<size_t>(key - SDLK_0), 1);
    for (const NamedKey& k : kKeyNames)
        if (k.key == key) return k.name;
    return {};
}

// Raw 8191 is 0.24998 of full travel and gives 0; raw 8192 is 0.25001 and gives 1. The lowest raw
// value, -32768, comes to just under -1, hence the clamp.
float InputDevices::stickValue(Sint16 raw) {
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    if (std::fabs(v) < kDeadZone) return 0;
    return v > 0 ? 1.0f : -1.0f;
}

// One key can set two things: Space is held under its own name and also presses "Jump".
void InputDevices::setKey(SDL_Keycode key, bool down) {
    if (const std::string_view name = keyName(key); !name.empty()) input_.setKey(name, down);
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) input_.setButton("Submit", down);
    if (key == SDLK_ESCAPE) input_.setButton("Cancel", down);
    if (key == SDLK_SPACE) input_.setButton("Jump", down);
}

// Reads the held names back from input_, so it has to run after setKey. Arrows and letters count
// alike.
void InputDevices::updateKeyboardAxes() {
    const auto held = [&](std::string_view a, std::string_view b) { return input_.getKey(a) || input_.getKey(b); };
    input_.setAxis(InputSource::Keyboard, "Horizontal", keyAxis(held("left", "a"), held("right", "d")));
    input_.setAxis(InputSource::Keyboard, "Vertical", keyAxis(held("down", "s"), held("up", "w")));
}

// Polls the controller's whole present state instead of using the event's value, so any button or
// stick event may call it. Controllers share one axis source: the last to send an event sets it.
void InputDevices::updateControllerAxes(SDL_GameController* c) {
    const auto button = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
    const auto axis = [&](SDL_GameControllerAxis a) { return stickValue(SDL_GameControllerGetAxis(c, a)); };
    // The d-pad wins over the stick; the larger of throttle-minus-brake and the stick drives Vertical.
    float horizontal = keyAxis(button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
    if (horizontal == 0) horizontal = axis(SDL_CONTROLLER_AXIS_LEFTX);
    float vertical = keyAxis(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), button(SDL_CONTROLLER_BUTTON_DPAD_UP));
    if (vertical == 0) {
        // Each trigger reads 0 or 1 here, so throttle and brake together cancel to 0, and the
        // stick then decides if it is pushed.
        const float triggers =
            std::clamp(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) - axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT), -1.0f, 1.0f);
        // SDL counts stick-down as positive, so the sign is turned to make up positive. On equal
        // size the triggers win: throttle 1 against stick -1 gives 1.
        const float stick = -axis(SDL_CONTROLLER_AXIS_LEFTY);
        vertical = std::fabs(triggers) >= std::fabs(stick) ? triggers : stick;
    }
    input_.setAxis(InputSource::Controller, "Horizontal", horizontal);
    input_.setAxis(InputSource::Controller, "Vertical", vertical);
}

// A click at (100, 50) in an 800 x 600 window with a 1600 x 1200 drawable becomes (200, 100). With
// no window for the id the scale stays 1.
Vector2 InputDevices::windowPixel(Uint32 windowId, int x, int y) {
    float sx = 1, sy = 1;
    if (SDL_Window* window = SDL_GetWindowFromID(windowId)) {
        int w = 1, h = 1, pw = 1, ph = 1;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GL_GetDrawableSize(window, &pw, &ph);
        // A window of zero size would divide by zero.
        if (w > 0 && h > 0) {
            sx = static_cast<float>(pw) / static_cast<float>(w);
            sy = static_cast<float>(ph) / static_cast<float>(h);
        }
    }
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

// False does not mean that nothing happened: a tap is recorded and still gives false, so the
// result is true just for key and controller events.
bool InputDevices::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat changes nothing that is held, so it is answered before any state is
            // touched.
            if (e.key.repeat) return true;
            setKey(e.key.keysym.sym, e.type == SDL_KEYDOWN);
            updateKeyboardAxes();
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device "which" is the device index that opening needs; for a removed
            // one it is the instance id.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) controllers_.push_back(c);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            SDL_GameController* gone = SDL_GameControllerFromInstanceID(e.cdevice.which);
            // Taken out of the list before it is closed, so the destructor never meets a closed
            // handle. A null "gone" matches no entry.
            controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), gone), controllers_.end());
            if (gone) SDL_GameControllerClose(gone);
            // An unplugged controller sends no release, so a stick held at that moment would
            // otherwise go on steering.
            input_.setAxis(InputSource::Controller, "Horizontal", 0);
            input_.setAxis(InputSource::Controller, "Vertical", 0);
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) input_.setButton("Submit", down);
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) input_.setButton("Cancel", down);
            // SDL reports the d-pad as buttons, so button events can change the axes too.
            if (SDL_GameController* c = SDL_GameControllerFromInstanceID(e.cbutton.which)) updateControllerAxes(c);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
            // A tap at the window's pixel (drawable size over window size on high-density
            // screens). Touches arrive as finger events; SDL's mouse copies of them are skipped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            input_.tap(windowPixel(e.button.windowID, e.button.x, e.button.y));
            return false;
        case SDL_FINGERDOWN: {
            int w = 0, h = 0;
            if (SDL_Window* window = SDL_GetWindowFromID(e.tfinger.windowID)) SDL_GL_GetDrawableSize(window, &w, &h);
            // Finger positions are shares of the window: (0.5, 0.25) on a 1600 x 1200 drawable is
            // the pixel (800, 300).
            input_.tap({e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)});
            return false;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (SDL_GameController* c = SDL_GameControllerFromInstanceID(e.caxis.which)) updateControllerAxes(c);
            return true;
        default: return false;
    }
}

}  // namespace engine::platform
