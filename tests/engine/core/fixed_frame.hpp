#pragma once
// The fixed frame time the engine tests step with.

namespace enginetest {

inline constexpr float kFrame = 1.0f / 60.0f;

}  // namespace enginetest
