#include "race/vehicles/reverse.hpp"

Reverse* Reverse::instance = nullptr;

void Reverse::awake() { instance = this; }

void Reverse::update() { reverse = !pressed; }

void Reverse::onDestroy() { forget(); }

// Objects that go with their engine get no onDestroy, so the destructor forgets too.
Reverse::~Reverse() { forget(); }

void Reverse::forget() {
    if (instance == this) instance = nullptr;
}

void Reverse::onPointerDown() { pressed = true; }

void Reverse::onPointerUp() { pressed = false; }

void Reverse::resetStatics() { instance = nullptr; }
