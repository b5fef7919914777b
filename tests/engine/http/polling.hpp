#pragma once

#include <engine/core/async_operation.hpp>
#include <engine/core/frame_service.hpp>

#include <chrono>
#include <thread>

namespace engine::http::test {

// Runs frames (poll, then a short sleep) until `condition` holds; false if it never does within
// a generous number of frames.
template <class Condition>
bool pollUntil(engine::FrameService& service, Condition condition) {
    for (int frame = 0; frame < 20'000 && !condition(); ++frame) {
        service.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

inline bool pollUntilDone(engine::FrameService& service, const engine::AsyncOperation& operation) {
    return pollUntil(service, [&] { return operation.isDone(); });
}

}  // namespace engine::http::test
