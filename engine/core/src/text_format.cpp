/*
 * Prints up to seven significant digits, and negative zero as "0".
 */
#include "engine/core/text_format.hpp"

#include <fmt/format.h>

namespace engine {

std::string formatGeneral(float value) {
    std::string s = fmt::format("{:.7g}", value);
    return s == "-0" ? "0" : s;
}

}  // namespace engine
