/*
 * The last number shown starts at -1, which no speed gives, so a standing car's 0 is written too.
 */
#include "race/hud/speedometer.hpp"

#include <cmath>
#include <string>

#include "engine/physics/rigidbody.hpp"

void Speedometer::update() {
    if (!car || !reading) return;
    const int kmh = static_cast<int>(std::lround(car->velocity().magnitude() * 3.6f));
    if (kmh == shown_) return;
    shown_ = kmh;
    reading->setText(std::to_string(kmh));
}
