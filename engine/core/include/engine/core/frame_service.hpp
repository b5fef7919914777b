#pragma once

namespace engine {

// A platform service the engine polls once per frame, on the main thread, right after input
// and before the physics steps (for example the HTTP layer's multi handle). poll() must not block.
class FrameService {
public:
    virtual ~FrameService() = default;
    virtual void poll() = 0;
};

}  // namespace engine
