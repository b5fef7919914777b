#include "reply_worker.hpp"

#include "engine/http/reply_read.hpp"

#include <exception>
#include <utility>

namespace engine::http::detail {

namespace {

struct ReadHook {
    std::mutex mutex;
    std::function<void()> hook;
};

ReadHook& readHook() {
    static ReadHook instance;
    return instance;
}

void runReadHook() {
    std::function<void()> hook;
    {
        const std::lock_guard lock(readHook().mutex);
        hook = readHook().hook;
    }
    if (hook) {
        hook();
    }
}

}  // namespace

void setReadHook(std::function<void()> hook) {
    const std::lock_guard lock(readHook().mutex);
    readHook().hook = std::move(hook);
}

std::shared_ptr<ReplyJob> ReplyWorker::submit(Result reply, std::function<void(const Result&)> read) {
    auto job = std::make_shared<ReplyJob>();
    job->reply = std::move(reply);
    job->read = std::move(read);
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

void ReplyWorker::run(std::stop_token stop) {
    for (;;) {
        std::shared_ptr<ReplyJob> job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); }) || stop.stop_requested()) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!job->wanted.load(std::memory_order_relaxed)) {
            continue;
        }
        runReadHook();
        // A reader that throws must not take the thread down; its owner gets no value.
        try {
            job->read(job->reply);
        } catch (const std::exception& failure) {
            job->failure = failure.what();
        } catch (...) {
            job->failure = "the reply's reader failed";
        }
        job->finished.store(true, std::memory_order_release);
    }
}

}  // namespace engine::http::detail
