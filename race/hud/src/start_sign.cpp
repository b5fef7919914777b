/*
 * Waits for the clock's object to become active, shows the sign, then counts its time down and
 * hides it.
 */
#include "race/hud/start_sign.hpp"

#include "engine/core/engine.hpp"

void StartSign::update() {
    if (!raceClock || !sign) return;
    if (!started_) {
        if (!raceClock->activeInHierarchy()) return;
        started_ = true;
        left_ = showSeconds;
        sign->setActive(true);
        return;
    }
    if (!sign->activeSelf()) return;
    left_ -= engine().time().deltaTime;
    if (left_ <= 0) sign->setActive(false);
}
