#pragma once
// Number-to-text forms that the game's labels and log lines use.

#include <string>

namespace engine {

// The general form of a single-precision float: up to seven significant digits, no trailing
// zeros, no padding (4.53 -> "4.53", 0.5 -> "0.5", 0 -> "0", -25 -> "-25").
std::string formatGeneral(float value);

}  // namespace engine
