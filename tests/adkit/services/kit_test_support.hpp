#pragma once
// Shared pieces of the ad kit service tests: loopback servers with scripted routes, an engine
// that runs frames until a condition holds, and the engine log as a list of lines.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "tools/devserver/dev_server.hpp"
#include "tools/devserver/route_module.hpp"

namespace kit_test {

// "Grüße, 東京 🏁" as UTF-8 bytes.
inline const std::string kNonAscii =
    "Gr\xC3\xBC\xC3\x9F"
    "e, \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8F\x81";

// The two request methods a table of calls picks from.
enum class Verb { Post, Get };

// Routes written by the test itself, mounted on a devserver::DevServer.
class ScriptedRoutes : public devserver::RouteModule {
public:
    explicit ScriptedRoutes(std::function<void(devserver::Routes&)> mountRoutes)
        : mountRoutes_(std::move(mountRoutes)) {}
    void mount(devserver::Routes& routes) override { mountRoutes_(routes); }

private:
    std::function<void(devserver::Routes&)> mountRoutes_;
};

// Holds requests in their handler until released. Handlers share it, so it outlives the
// fixture that made it; release() before the server stops, or stop() waits for the handler.
class HeldReplies {
public:
    // Called in a handler: counts the request and waits for release().
    void hold();
    void release();
    int seen() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
    int seen_ = 0;
};

// A started server with the test's routes on 127.0.0.1 at a free port.
std::unique_ptr<devserver::DevServer> startServer(std::function<void(devserver::Routes&)> mountRoutes);
// A started local ad service answering from the "adService" section given as JSON text.
std::unique_ptr<devserver::DevServer> startAdService(std::string_view configJson);

// "http://127.0.0.1:PORT" where nothing listens: a port bound, read and closed again.
std::string unreachableBaseUrl();

struct LogLine {
    std::string message;
    engine::LogType type;
};

// An engine with one active object whose behaviour owns the test's routines, and every engine
// log line written while it lives.
class EngineRun {
public:
    class Host : public engine::BehaviourOf<Host> {};

    EngineRun();

    engine::Engine& engine() { return engine_; }
    Host& host() { return *host_; }
    const std::vector<LogLine>& lines() const { return lines_; }
    std::vector<std::string> messages() const;
    // Lines whose message starts with `prefix`.
    int countStartingWith(std::string_view prefix) const;
    void clearLines() { lines_.clear(); }

    void start(engine::Routine routine) { engine_.startRoutine(*host_, std::move(routine)); }
    // Runs frames of 1/60 s, with a short real sleep each, until `condition` holds; false if it
    // never does within a generous number of frames.
    bool stepUntil(const std::function<bool()>& condition);
    void stepFrames(int frames);

private:
    engine::Engine engine_;
    std::vector<LogLine> lines_;
    engine::Log::Subscription subscription_;
    Host* host_ = nullptr;
};

}  // namespace kit_test
