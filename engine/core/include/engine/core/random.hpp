#pragma once
// Uniform random numbers, seedable so that tests and headless runs repeat.

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = std::random_device{}()) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    // A float in [min, max], both ends included.
    float range(float min, float max);
    // An int in [min, max), the upper end excluded; min when max <= min.
    int range(int min, int max);
    // A float in [0, 1].
    float value() { return range(0.0f, 1.0f); }

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
