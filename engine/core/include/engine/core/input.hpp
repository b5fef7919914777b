#pragma once
// The virtual input service: named axes from several sources (keyboard, controller, on-screen
// controls, a script), keys and named buttons that went down this frame. Devices and scripts
// feed it; components read it.

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

enum class InputSource { Keyboard = 0, Controller, Touch, Script };
inline constexpr int kInputSourceCount = 4;

// One change that reached the input, as a recorder of it sees it: an axis set by a source, a key
// (or button) going down or up, a tap, or a press or typed text on an object (by its path).
struct InputChange {
    enum class Kind { Axis, Key, Tap, Click, Type } kind = Kind::Axis;
    InputSource source = InputSource::Script;  // axes only
    std::string_view name{};                   // axis, key or object path
    float value = 0;                           // axis value; key: 1 down, 0 up
    std::string_view text{};                   // typed text
    Vector2 point{};                           // tap: screen pixel from the top-left
};

// Told of every change as it reaches the input, before it acts; it must not change the input.
class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void onInput(const InputChange& change) = 0;
};

class Input {
public:
    // Value of a named axis, -1 to 1: the source with the largest magnitude wins. 0 when unknown.
    float getAxis(std::string_view name) const;
    void setAxis(InputSource source, std::string_view name, float value);
    // Makes the keyboard's value of an axis move over a fraction of a second, as virtual axes
    // commonly do: towards what the keys give at `sensitivity` per second, back to 0 at `gravity`
    // per second once they are let go, and through 0 at once when reversed. The other sources
    // stay exact. 0 moves that way at once (every axis starts so).
    void setKeyboardRamp(std::string_view name, float sensitivity, float gravity);
    // Moves the ramped keyboard values on by `dt` seconds; the engine calls it as a frame begins.
    void advance(float dt);

    // Keys by name ("escape", "backslash", "space", "f3", "a", ...).
    bool getKey(std::string_view key) const;
    bool getKeyDown(std::string_view key) const;
    bool getKeyUp(std::string_view key) const;
    void setKey(std::string_view key, bool down);

    // Named buttons ("Submit", "Cancel", ...) work like keys.
    bool getButtonDown(std::string_view button) const { return getKeyDown(button); }
    void setButton(std::string_view button, bool down) { setKey(button, down); }

    // Taps (pointer presses: a touch, the left mouse button, a script's tap) at screen pixels
    // from the top-left, as a window's mouse reports them. This frame's taps, in order; at most
    // kMaxTapsPerFrame a frame (later ones are dropped).
    static constexpr int kMaxTapsPerFrame = 16;
    void tap(Vector2 screenPixel);
    std::span<const Vector2> taps() const { return {taps_.data(), tapCount_}; }
    // Whether tap `i` of this frame fell on the interface (a button, a panel, an open dialog, a
    // console's box): asked of every tap taker as the tap came, so it is decided by what was on
    // the screen under the finger, before the frame it belongs to runs. Such a tap is not the 3D
    // world's.
    bool tapTaken(std::size_t i) const { return i < tapCount_ && tapTaken_[i]; }

    // What the interface lies under: a test of a screen pixel (top-left origin, as taps), which
    // the interface's owners (the user interface, a console) register for as long as the handle
    // lives. Tests run on the main thread and must not register or drop takers.
    using TapTest = std::function<bool(Vector2 screenPixel)>;
    class TapTaker {
    public:
        TapTaker() = default;
        TapTaker(TapTaker&& other) noexcept;
        TapTaker& operator=(TapTaker&& other) noexcept;
        ~TapTaker();
        void reset();

    private:
        friend class Input;
        TapTaker(Input* input, int id) : input_(input), id_(id) {}
        Input* input_ = nullptr;
        int id_ = 0;
    };
    [[nodiscard]] TapTaker addTapTaker(TapTest test);

    // The one observer of the changes (a recorder), or nullptr; not owned.
    void setObserver(InputObserver* observer) { observer_ = observer; }
    // Tells the observer of a change that does not pass through this class (a press on an object).
    void observe(const InputChange& change) {
        if (observer_) observer_->onInput(change);
    }

    // Called by the engine at the end of each frame: clears the went-down/went-up marks and the
    // frame's taps.
    void endFrame();

private:
    struct Axis {
        std::string name;
        std::array<float, kInputSourceCount> values{};
        float keyboardTarget = 0;  // what the keys give; values[Keyboard] moves towards it
        float sensitivity = 0;
        float gravity = 0;
    };
    Axis& axis(std::string_view name);
    struct Key {
        std::string name;
        bool held = false, down = false, up = false;
    };
    struct Taker {
        int id;
        TapTest test;
    };
    const Key* findKey(std::string_view name) const;
    std::vector<Axis> axes_;
    std::vector<Key> keys_;
    std::array<Vector2, kMaxTapsPerFrame> taps_{};
    std::array<bool, kMaxTapsPerFrame> tapTaken_{};
    std::size_t tapCount_ = 0;
    std::vector<Taker> takers_;
    int nextTakerId_ = 1;
    InputObserver* observer_ = nullptr;
};

// Components that take pointer events (buttons, on-screen controls) implement this.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown() {}
    virtual void onPointerUp() {}
    virtual void onPointerClick() {}
};

// Components that take typed text (input fields) implement this.
class TextInputHandler {
public:
    virtual ~TextInputHandler() = default;
    virtual void onTextInput(std::string_view text) = 0;
};

}  // namespace engine
