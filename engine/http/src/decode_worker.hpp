#pragma once

#include "engine/http/image.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace engine::http::detail {

// One image to decode, shared by its download (main thread) and the worker. Once the worker has
// taken it, only the worker touches `bytes` and `result` until it sets `finished`.
struct DecodeJob {
    std::string bytes;
    ImageLimits limits;
    ImageResult result;
    std::atomic<bool> finished{false};  // set with release once `result` is written; read with acquire
    std::atomic<bool> wanted{true};     // cleared when nobody waits for it: a queued job is skipped
};

// A thread that decodes images one after the other, started at the first job. Its owner runs on
// the main thread; only submit() and the destructor are called, both from there.
class DecodeWorker {
public:
    DecodeWorker() = default;
    // Stops the thread and joins it: a decode that runs finishes first, queued jobs are dropped.
    ~DecodeWorker() = default;
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    std::shared_ptr<DecodeJob> submit(std::string bytes, ImageLimits limits);

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::shared_ptr<DecodeJob>> queue_;
    // Last, so it is stopped and joined first, while the queue it reads still exists.
    std::jthread thread_;
};

}  // namespace engine::http::detail
