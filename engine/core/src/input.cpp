/*
 * Holds the current state of axes, keys and taps, fed by setters and read by name. Setters report
 * to observe before they change anything, so an observer sees the state from before the change.
 * Keyboard axes move towards a target in advance, while other sources apply at once. Key edges and
 * taps last until endFrame, which has to run after the frame's readers.
 */
#include "engine/core/input.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

float Input::getAxis(std::string_view name) const {
    for (const Axis& a : axes_) {
        if (a.name != name) continue;
        // The value furthest from 0 wins, whatever its sign: 0.4 and -0.9 give -0.9. On a tie the
        // earlier source stays.
        float best = 0;
        for (float v : a.values)
            if (std::fabs(v) > std::fabs(best)) best = v;
        return best;
    }
    return 0;
}

Input::Axis& Input::axis(std::string_view name) {
    for (Axis& a : axes_)
        if (a.name == name) return a;
    axes_.push_back({std::string(name)});
    return axes_.back();
}

void Input::setAxis(InputSource source, std::string_view name, float value) {
    value = value < -1 ? -1 : (value > 1 ? 1 : value);
    observe({.kind = InputChange::Kind::Axis, .source = source, .name = name, .value = value});
    Axis& a = axis(name);
    float& current = a.values[static_cast<size_t>(source)];
    if (source != InputSource::Keyboard) {
        current = value;
        return;
    }
    a.keyboardTarget = value;
    // A reversal snaps through 0; a rate of 0 moves at once.
    if (current * value < 0) current = 0;
    // Sensitivity governs moves to a nonzero target and gravity the return to 0, so each is
    // checked for its own case.
    if ((value != 0 && a.sensitivity <= 0) || (value == 0 && a.gravity <= 0)) current = value;
}

void Input::setKeyboardRamp(std::string_view name, float sensitivity, float gravity) {
    Axis& a = axis(name);
    a.sensitivity = sensitivity;
    a.gravity = gravity;
}

// Moves keyboard values by rate times dt without overshooting. With sensitivity 3 and dt 0.1, a
// target of 1 is reached as 0.3, 0.6, 0.9, 1.
void Input::advance(float dt) {
    for (Axis& a : axes_) {
        float& current = a.values[static_cast<size_t>(InputSource::Keyboard)];
        const float target = a.keyboardTarget;
        if (current == target) continue;
        const float step = (target == 0 ? a.gravity : a.sensitivity) * dt;
        if (step <= 0) continue;
        current = current < target ? std::min(current + step, target) : std::max(current - step, target);
    }
}

const Input::Key* Input::findKey(std::string_view name) const {
    for (const Key& k : keys_)
        if (k.name == name) return &k;
    return nullptr;
}

bool Input::getKey(std::string_view key) const {
    const Key* k = findKey(key);
    return k && k->held;
}

bool Input::getKeyDown(std::string_view key) const {
    const Key* k = findKey(key);
    return k && k->down;
}

bool Input::getKeyUp(std::string_view key) const {
    const Key* k = findKey(key);
    return k && k->up;
}

void Input::setKey(std::string_view key, bool down) {
    observe({.kind = InputChange::Kind::Key, .name = key, .value = down ? 1.0f : 0.0f});
    Key* k = const_cast<Key*>(findKey(key));
    if (!k) {
        keys_.push_back({std::string(key)});
        k = &keys_.back();
    }
    // Edges need a real change, so a repeated press sets nothing new. A press and release within
    // one frame leave both down and up set, and neither is lost.
    if (down && !k->held) k->down = true;
    if (!down && k->held) k->up = true;
    k->held = down;
}

void Input::tap(Vector2 screenPixel) {
    observe({.kind = InputChange::Kind::Tap, .point = screenPixel});
    // A tap that finds the buffer full has been observed but is not stored, and no taker is asked
    // about it.
    if (tapCount_ == taps_.size()) return;
    bool taken = false;
    for (const Taker& t : takers_)
        if (t.test(screenPixel)) {
            taken = true;
            break;
        }
    // The verdict shares its index with the point, so it is stored before tapCount_ moves on.
    tapTaken_[tapCount_] = taken;
    taps_[tapCount_++] = screenPixel;
}

Input::TapTaker Input::addTapTaker(TapTest test) {
    // Removal goes by id because erasing a taker shifts the positions of those after it.
    const int id = nextTakerId_++;
    takers_.push_back({id, std::move(test)});
    return TapTaker(this, id);
}

// The source lets go of its registration, or its destructor would remove the taker that now
// belongs here.
Input::TapTaker::TapTaker(TapTaker&& other) noexcept : input_(other.input_), id_(other.id_) { other.input_ = nullptr; }

Input::TapTaker& Input::TapTaker::operator=(TapTaker&& other) noexcept {
    if (this != &other) {
        reset();
        input_ = other.input_;
        id_ = other.id_;
        other.input_ = nullptr;
    }
    return *this;
}

Input::TapTaker::~TapTaker() { reset(); }

void Input::TapTaker::reset() {
    // The handle keeps a plain pointer, so the Input has to outlive it.
    if (!input_) return;
    auto& takers = input_->takers_;
    takers.erase(std::remove_if(takers.begin(), takers.end(), [&](const Taker& t) { return t.id == id_; }),
                 takers.end());
    input_ = nullptr;
}

void Input::endFrame() {
    for (Key& k : keys_) k.down = k.up = false;
    tapCount_ = 0;
}

}  // namespace engine
