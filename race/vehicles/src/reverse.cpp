#include "race/vehicles/reverse.hpp"

Reverse* Reverse::instance = nullptr;

void Reverse::awake() { instance = this; }

void Reverse::update() { reverse = !pressed; }

void Reverse::onDestroy() {
    if (instance == this) instance = nullptr;
}

void Reverse::onPointerDown() { pressed = true; }

void Reverse::onPointerUp() { pressed = false; }

void Reverse::resetStatics() { instance = nullptr; }
