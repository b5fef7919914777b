/*
 * Passes log messages to subscribed listeners on one owning thread. A write from that thread calls
 * the listeners at once; a write from another thread is queued until the owner calls
 * deliverQueued. The listener list has no lock, so subscribing and unsubscribing belong on the
 * owning thread.
 */
#include "engine/core/log.hpp"

#include <cstdio>

namespace engine {

const char* logTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    // Reached for a value outside the enumerators.
    return "Log";
}

// Clearing the source leaves one handle responsible for unsubscribing.
Log::Subscription::Subscription(Subscription&& o) noexcept : log_(o.log_), id_(o.id_) { o.log_ = nullptr; }

Log::Subscription& Log::Subscription::operator=(Subscription&& o) noexcept {
    if (this != &o) {
        reset();
        log_ = o.log_;
        id_ = o.id_;
        o.log_ = nullptr;
    }
    return *this;
}

Log::Subscription::~Subscription() { reset(); }

void Log::Subscription::reset() {
    if (log_) log_->unsubscribe(id_);
    log_ = nullptr;
}

Log::Subscription Log::subscribe(Listener listener) {
    int id = nextId_++;
    // Shared ownership keeps a listener alive in deliver's snapshot even if it unsubscribes itself
    // while running.
    listeners_.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return Subscription(this, id);
}

void Log::unsubscribe(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void Log::write(LogType type, const std::string& message, const std::string& stackTrace) {
    // Messages from the owner do not wait for the queue, so they can overtake earlier ones from
    // other threads.
    if (std::this_thread::get_id() == owner_) {
        deliver(type, message, stackTrace);
        return;
    }
    const std::lock_guard lock(queueMutex_);
    queued_.push_back({type, message, stackTrace});
    anyQueued_.store(true, std::memory_order_release);
}

void Log::deliverQueued() {
    // The flag spares the lock when nothing is queued.
    if (!anyQueued_.load(std::memory_order_acquire) || std::this_thread::get_id() != owner_) return;
    std::vector<Queued> batch;
    {
        // Swapping the batch out frees the lock before listeners run; messages queued meanwhile
        // wait for the next call.
        const std::lock_guard lock(queueMutex_);
        batch.swap(queued_);
        anyQueued_.store(false, std::memory_order_relaxed);
    }
    for (const Queued& q : batch) deliver(q.type, q.message, q.stackTrace);
}

void Log::deliver(LogType type, const std::string& message, const std::string& stackTrace) {
    // A copy, so listeners may subscribe or unsubscribe while they are called.
    auto snapshot = listeners_;
    // A listener removed during this loop still receives the current message.
    for (auto& e : snapshot) (*e.listener)(message, stackTrace, type);
}

void logMessage(Log& log, std::string_view message) { log.write(LogType::Log, std::string(message)); }
void logWarning(Log& log, std::string_view message) { log.write(LogType::Warning, std::string(message)); }
void logError(Log& log, std::string_view message) { log.write(LogType::Error, std::string(message)); }
void logException(Log& log, std::string_view message, std::string_view stackTrace) {
    log.write(LogType::Exception, std::string(message), std::string(stackTrace));
}

void logTo(Log* log, LogType type, std::string_view message) {
    // The explicit length is needed because a string_view need not end in a null character.
    if (log) log->write(type, std::string(message));
    else std::fprintf(stderr, "%s %.*s\n", logTypeName(type), static_cast<int>(message.size()), message.data());
}

}  // namespace engine
