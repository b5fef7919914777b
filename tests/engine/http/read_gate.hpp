#pragma once

#include "engine/http/reply_read.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace engine::http::test {

// Holds the HTTP worker thread at the start of each read of a reply (an image decode included)
// until released, and notes which thread it was. Declare it before the client, so the client's
// thread is joined before it goes.
class ReadGate {
public:
    ReadGate() {
        detail::setReadHook([this] { hold(); });
    }
    ~ReadGate() {
        release();
        detail::setReadHook({});
    }
    ReadGate(const ReadGate&) = delete;
    ReadGate& operator=(const ReadGate&) = delete;

    bool isHolding() const {
        const std::lock_guard lock(mutex_);
        return holding_;
    }
    std::thread::id readingThread() const {
        const std::lock_guard lock(mutex_);
        return thread_;
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    void hold() {
        std::unique_lock lock(mutex_);
        holding_ = true;
        thread_ = std::this_thread::get_id();
        // Bounded only so that a read on the polling thread fails the test instead of hanging it.
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
        holding_ = false;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool released_ = false;
    std::thread::id thread_;
};

}  // namespace engine::http::test
