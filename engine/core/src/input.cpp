/*
 * Holds the axis, key and tap state that input sources write and game code polls. Axes keep one
 * value per source, while key edges and taps last until endFrame, which must therefore run after
 * the frame's readers.
 */
#include "engine/input.hpp"

#include <cmath>

namespace engine {

float Input::getAxis(std::string_view name) const {
    for (const Axis& a : axes_) {
        if (a.name != name) continue;
        // The source pushed furthest wins: 0.3 and -0.8 give -0.8, and a tie keeps the earlier
        // source.
        float best = 0;
        for (float v : a.values)
            if (std::fabs(v) > std::fabs(best)) best = v;
        return best;
    }
    return 0;
}

void Input::setAxis(InputSource source, std::string_view name, float value) {
    value = value < -1 ? -1 : (value > 1 ? 1 : value);
    for (Axis& a : axes_)
        if (a.name == name) {
            a.values[static_cast<size_t>(source)] = value;
            return;
        }
    Axis a{std::string(name), {}};
    a.values[static_cast<size_t>(source)] = value;
    axes_.push_back(std::move(a));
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
    Key* k = const_cast<Key*>(findKey(key));
    if (!k) {
        keys_.push_back({std::string(key)});
        k = &keys_.back();
    }
    // Edges are set only on a change, so a repeated press adds none. A press and release within
    // one frame leave both down and up set.
    if (down && !k->held) k->down = true;
    if (!down && k->held) k->up = true;
    k->held = down;
}

void Input::tap(Vector2 screenPixel) {
    // Taps beyond the array's size are dropped.
    if (tapCount_ < taps_.size()) taps_[tapCount_++] = screenPixel;
}

void Input::endFrame() {
    for (Key& k : keys_) k.down = k.up = false;
    tapCount_ = 0;
}

}  // namespace engine
