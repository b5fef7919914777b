#pragma once

#include "engine/http/request.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace engine::http::detail {

// One finished reply to read, shared by its owner (main thread) and the worker. Once the worker
// has taken it, only the worker touches `reply` and what `read` writes until it sets `finished`.
struct ReplyJob {
    Result reply;
    std::function<void(const Result&)> read;
    std::string failure;                // what `read` threw, if it threw
    std::atomic<bool> finished{false};  // set with release once `read` is over; read with acquire
    std::atomic<bool> wanted{true};     // cleared when nobody waits for it: a queued job is skipped
};

// A thread that reads replies one after the other (decodes images, parses markup and JSON),
// started at the first job. Its owner runs on the main thread; only submit() and the destructor
// are called, both from there.
class ReplyWorker {
public:
    ReplyWorker() = default;
    // Stops the thread and joins it: a read that runs finishes first, queued jobs are dropped.
    ~ReplyWorker() = default;
    ReplyWorker(const ReplyWorker&) = delete;
    ReplyWorker& operator=(const ReplyWorker&) = delete;

    std::shared_ptr<ReplyJob> submit(Result reply, std::function<void(const Result&)> read);

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::shared_ptr<ReplyJob>> queue_;
    // Last, so it is stopped and joined first, while the queue it reads still exists.
    std::jthread thread_;
};

}  // namespace engine::http::detail
