/*
 * Hands image bytes from the main thread to one decoding thread and the result back through a
 * shared DecodeJob. The mutex guards only the queue; a finished result is published by the job's
 * `finished` flag.
 */
#include "decode_worker.hpp"

#include "engine/http/image_download.hpp"

#include <functional>
#include <utility>

namespace engine::http::detail {

namespace {

struct DecodeHook {
    std::mutex mutex;
    std::function<void()> hook;
};

DecodeHook& decodeHook() {
    static DecodeHook instance;
    return instance;
}

void runDecodeHook() {
    // Copied out so that the hook runs without the lock; a hook that calls setDecodeHook() would
    // otherwise deadlock.
    std::function<void()> hook;
    {
        const std::lock_guard lock(decodeHook().mutex);
        hook = decodeHook().hook;
    }
    if (hook) {
        hook();
    }
}

}  // namespace

void setDecodeHook(std::function<void()> hook) {
    const std::lock_guard lock(decodeHook().mutex);
    decodeHook().hook = std::move(hook);
}

std::shared_ptr<DecodeJob> DecodeWorker::submit(std::string bytes, ImageLimits limits) {
    auto job = std::make_shared<DecodeJob>();
    job->bytes = std::move(bytes);
    job->limits = limits;
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(job);
    }
    if (!thread_.joinable()) {
        thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    }
    wake_.notify_one();
    return job;
}

void DecodeWorker::run(std::stop_token stop) {
    for (;;) {
        std::shared_ptr<DecodeJob> job;
        {
            std::unique_lock lock(mutex_);
            // On a stop request the wait still returns true if jobs are queued, so the second test
            // is what drops them.
            if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); }) || stop.stop_requested()) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!job->wanted.load(std::memory_order_relaxed)) {
            continue;
        }
        runDecodeHook();
        job->result = decodeImage(job->bytes, job->limits);
        job->finished.store(true, std::memory_order_release);
    }
}

}  // namespace engine::http::detail
