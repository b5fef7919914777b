#pragma once

namespace engine {

// Something that completes later (an HTTP request, a download). A frame-driven
// routine can wait on it; the engine checks isDone() once per frame, on the main thread.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
};

}  // namespace engine
