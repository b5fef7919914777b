/*
 * Draws floats with both ends included and ints with the upper end excluded: range(0, 3) gives 0,
 * 1 or 2.
 */
#include "engine/core/random.hpp"

#include <cmath>
#include <limits>

namespace engine {

float Random::range(float min, float max) {
    if (max < min) std::swap(min, max);
    if (min == max) return min;
    std::uniform_real_distribution<float> dist(min, std::nextafter(max, std::numeric_limits<float>::infinity()));
    float v = dist(gen_);
    // Rounding can yield the widened upper end, just above max.
    return v > max ? max : v;
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int> dist(min, max - 1);
    return dist(gen_);
}

}  // namespace engine
