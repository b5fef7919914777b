#pragma once
// The engine log: every message, with its stack trace text and type, goes to every subscriber.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

    Log() = default;
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    [[nodiscard]] Subscription subscribe(Listener listener);
    // Listeners added while a message is delivered hear the next message, not this one.
    void write(LogType type, const std::string& message, const std::string& stackTrace = {});

private:
    void unsubscribe(int id);
    struct Entry {
        int id;
        std::shared_ptr<Listener> listener;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

// Shorthands for log.write() with each type. Components pass engine().log().
void logMessage(Log& log, std::string_view message);
void logWarning(Log& log, std::string_view message);
void logError(Log& log, std::string_view message);
void logException(Log& log, std::string_view message, std::string_view stackTrace = {});
// For code that may run without an engine: to `log`, or to standard error when it is null.
void logTo(Log* log, LogType type, std::string_view message);

}  // namespace engine
