#pragma once
// The on-screen reverse button: held down by the pointer, it clears `reverse` from the next frame
// on; released, it sets it again. `instance` is the most recently created button, cleared when
// that button goes.

#include "engine/core/game_object.hpp"
#include "engine/core/input.hpp"

class Reverse : public engine::BehaviourOf<Reverse>, public engine::PointerHandler {
public:
    Reverse() = default;
    Reverse(const Reverse&) = default;
    ~Reverse() override;

    static Reverse* instance;
    bool reverse = true;  // true while the button is not held down

    // At creation.
    void awake() override;
    void update() override;
    void onDestroy() override;
    void onPointerDown() override;
    void onPointerUp() override;

    // Back to the start values (tests).
    static void resetStatics();

private:
    void forget();
    bool pressed = false;
};
