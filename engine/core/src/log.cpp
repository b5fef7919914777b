#include "engine/log.hpp"

#include <cstdio>

#include "engine/engine.hpp"

namespace engine {

const char* logTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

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
    listeners_.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return Subscription(this, id);
}

void Log::unsubscribe(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void Log::write(LogType type, const std::string& message, const std::string& stackTrace) {
    // A copy, so listeners may subscribe or unsubscribe while they are called.
    auto snapshot = listeners_;
    for (auto& e : snapshot) (*e.listener)(message, stackTrace, type);
}

namespace {
void writeCurrent(LogType type, std::string_view message, std::string_view stackTrace = {}) {
    if (Engine* e = Engine::current()) {
        e->log().write(type, std::string(message), std::string(stackTrace));
    } else {
        std::fprintf(stderr, "%s %.*s\n", logTypeName(type), static_cast<int>(message.size()), message.data());
    }
}
}  // namespace

void logMessage(std::string_view message) { writeCurrent(LogType::Log, message); }
void logWarning(std::string_view message) { writeCurrent(LogType::Warning, message); }
void logError(std::string_view message) { writeCurrent(LogType::Error, message); }
void logException(std::string_view message, std::string_view stackTrace) {
    writeCurrent(LogType::Exception, message, stackTrace);
}

}  // namespace engine
