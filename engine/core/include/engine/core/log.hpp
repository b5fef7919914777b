#pragma once
// The engine log: every message, with its stack trace text and type, goes to every subscriber.
//
// Threads: the thread that made the log owns it; subscribing and listeners are its alone. A write
// on the owner thread is delivered at once. A write from any other thread is queued under a lock
// and delivered, in the order written, on the owner thread by the next deliverQueued() (the
// engine calls it at the start of every step).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* logTypeName(LogType type);

class Log {
public:
    using Listener = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

    // Keeps a listener subscribed for as long as it lives.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept;
        Subscription& operator=(Subscription&&) noexcept;
        ~Subscription();
        void reset();

    private:
        friend class Log;
        Subscription(Log* log, int id) : log_(log), id_(id) {}
        Log* log_ = nullptr;
        int id_ = 0;
    };

    Log() = default;  // owned by the calling thread
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    [[nodiscard]] Subscription subscribe(Listener listener);
    // Listeners added while a message is delivered hear the next message, not this one.
    // Any thread may write; see the threads note above.
    void write(LogType type, const std::string& message, const std::string& stackTrace = {});
    // On the owner thread: delivers the messages other threads have written since the last call.
    // Elsewhere it does nothing.
    void deliverQueued();

private:
    void deliver(LogType type, const std::string& message, const std::string& stackTrace);
    void unsubscribe(int id);
    struct Entry {
        int id;
        std::shared_ptr<Listener> listener;
    };
    struct Queued {
        LogType type;
        std::string message;
        std::string stackTrace;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex queueMutex_;
    std::vector<Queued> queued_;  // guarded by queueMutex_
    std::atomic<bool> anyQueued_{false};
};

// Shorthands for log.write() with each type. Components pass engine().log().
void logMessage(Log& log, std::string_view message);
void logWarning(Log& log, std::string_view message);
void logError(Log& log, std::string_view message);
void logException(Log& log, std::string_view message, std::string_view stackTrace = {});
// For code that may run without an engine: to `log`, or to standard error when it is null.
void logTo(Log* log, LogType type, std::string_view message);

}  // namespace engine
