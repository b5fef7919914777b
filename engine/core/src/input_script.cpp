/*
 * Replays timed input from a text script and delivers clicks and typed text to objects. Parsing
 * checks the whole text first and throws on the first bad line, then orders the events by time.
 * Each applyDue call continues from a stored position and feeds the events now due to Input or,
 * for clicks and text, to the object found by its path. Clicks and text are reported to Input's
 * observer before the object's handlers run.
 */
#include "engine/core/input_script.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <fmt/format.h>

#include "engine/core/engine.hpp"
#include "engine/core/file_io.hpp"

namespace engine {

namespace {

// Absorbs rounding in the clock: an event at 0.3 is due when the time reads 0.2999999999, not one
// frame later.
constexpr double kTimeEpsilon = 1e-9;

// The result points into the caller's text. Stripping the carriage return lets scripts with
// Windows line ends parse.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Calls `call` on every component of `target` that is a T, guarded like a hook when it is a
// behaviour. A copy of the list first: a handler may add components.
template <class T, class F>
void forEachHandler(Engine& engine, GameObject& target, F&& call) {
    // These are plain pointers, so a handler may add components but must not destroy those still
    // to be visited.
    std::vector<Component*> comps;
    for (auto& c : target.components()) comps.push_back(c.get());
    for (Component* c : comps) {
        auto* handler = dynamic_cast<T*>(c);
        if (!handler) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c)) engine.guarded(*b, "input", [&] { call(*handler); });
        else call(*handler);
    }
}

}  // namespace

void clickObject(Engine& engine, GameObject& target) {
    // The path is a temporary that ends with this statement; an observer that keeps the name has
    // to copy it.
    engine.input().observe({.kind = InputChange::Kind::Click, .name = target.path()});
    // One component gets its whole down, up, click sequence before the next component gets its
    // first call.
    forEachHandler<PointerHandler>(engine, target, [](PointerHandler& p) {
        p.onPointerDown();
        p.onPointerUp();
        p.onPointerClick();
    });
}

void typeIntoObject(Engine& engine, GameObject& target, std::string_view text) {
    engine.input().observe({.kind = InputChange::Kind::Type, .name = target.path(), .text = text});
    forEachHandler<TextInputHandler>(engine, target, [&](TextInputHandler& t) { t.onTextInput(text); });
}

InputScript InputScript::parse(const std::string& text) {
    InputScript script;
    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(lines, raw)) {
        // Blank lines and comments count too, so the number in an error matches the file.
        ++lineNo;
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        // Only builds the exception; the caller throws it. The line it quotes is a view into raw,
        // valid until the next getline.
        auto fail = [&](const std::string& why) {
            return std::runtime_error(fmt::format("input script line {}: {}: '{}'", lineNo, why, line));
        };
        std::istringstream in{std::string(line)};
        Event ev;
        std::string kind;
        if (!(in >> ev.time) || ev.time < 0) throw fail("expected a time in seconds");
        if (!(in >> kind)) throw fail("expected an event kind");
        if (kind == "axis") {
            ev.kind = Event::Kind::Axis;
            if (!(in >> ev.name >> ev.value)) throw fail("expected 'axis <name> <value>'");
        } else if (kind == "key") {
            ev.kind = Event::Kind::Key;
            std::string state;
            if (!(in >> ev.name >> state) || (state != "down" && state != "up"))
                throw fail("expected 'key <name> down|up'");
            // Key state travels as a number; applyDue reads nonzero as down.
            ev.value = state == "down" ? 1.0f : 0.0f;
        } else if (kind == "click") {
            ev.kind = Event::Kind::Click;
            if (!(in >> ev.name)) throw fail("expected 'click <object path>'");
        } else if (kind == "type") {
            ev.kind = Event::Kind::Type;
            if (!(in >> ev.name)) throw fail("expected 'type <object path> <text>'");
            std::string rest;
            // The path ends at the first blank and the rest is text. One separating space is
            // dropped and further ones are kept, so two spaces before hi give a text with one
            // leading space. Trailing blanks went with the trim, and empty text is accepted.
            std::getline(in, rest);
            if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
            ev.text = rest;
        } else if (kind == "tap") {
            ev.kind = Event::Kind::Tap;
            if (!(in >> ev.point.x >> ev.point.y) || !std::isfinite(ev.point.x) || !std::isfinite(ev.point.y))
                throw fail("expected 'tap <x> <y>'");
        } else {
            throw fail(fmt::format("unknown event kind '{}'", kind));
        }
        std::string extra;
        // A type event has already consumed the rest of its line, so it is exempt.
        if (ev.kind != Event::Kind::Type && (in >> extra)) throw fail("unexpected text after the event");
        script.events_.push_back(std::move(ev));
    }
    // Stability matters: events with equal times keep their order in the script, so a key down
    // written before its up stays first.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    return script;
}

InputScript InputScript::load(const std::filesystem::path& file) {
    return parse(readRequiredFile(file, "input script"));
}

void InputScript::applyDue(Engine& engine, double realTime) {
    // With events at 0.5, 1.0 and 1.2, a call at 1.0 applies two and leaves next_ at 2. A long
    // frame applies everything it skipped over, in order.
    while (next_ < events_.size() && events_[next_].time <= realTime + kTimeEpsilon) {
        // The position moves on before the event runs, so an exception from a handler does not
        // make it run twice.
        const Event& ev = events_[next_++];
        switch (ev.kind) {
            case Event::Kind::Axis: engine.input().setAxis(InputSource::Script, ev.name, ev.value); break;
            case Event::Kind::Key: engine.input().setKey(ev.name, ev.value != 0); break;
            case Event::Kind::Tap: engine.input().tap(ev.point); break;
            case Event::Kind::Click:
            case Event::Kind::Type: {
                // The lookup waits until the event is due, so a script can name objects created
                // during the run. A missing or inactive target costs a warning and the script goes
                // on.
                GameObject* target = engine.find(ev.name);
                if (!target || !target->activeInHierarchy()) {
                    engine.log().write(LogType::Warning,
                                       fmt::format("input script: no active object '{}' to {}", ev.name,
                                                   ev.kind == Event::Kind::Click ? "click" : "type into"));
                    break;
                }
                if (ev.kind == Event::Kind::Click) clickObject(engine, *target);
                else typeIntoObject(engine, *target, ev.text);
                break;
            }
        }
    }
}

}  // namespace engine
