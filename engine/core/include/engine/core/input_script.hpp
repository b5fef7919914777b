#pragma once
// Scripted input for headless runs: one event per line, at a time in seconds of real frame time.
//   <time> axis <name> <value>
//   <time> key <keyname> down|up
//   <time> click <object path>
//   <time> type <object path> <text>
//   <time> tap <x> <y>              a tap at screen pixel x, y from the top-left
// Blank lines and lines starting with '#' are skipped.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

class Engine;
class GameObject;

// A pointer press on `target`: pointer down, up and click on each of its pointer handlers.
void clickObject(Engine& engine, GameObject& target);
// Typed text on `target`: every text input handler on it gets the text.
void typeIntoObject(Engine& engine, GameObject& target, std::string_view text);

class InputScript {
public:
    struct Event {
        double time = 0;
        enum class Kind { Axis, Key, Click, Type, Tap } kind = Kind::Axis;
        std::string name;  // axis, key or object path
        float value = 0;   // axis value; key: 1 down, 0 up
        std::string text;  // typed text
        Vector2 point{};   // tap: screen pixel from the top-left
    };

    // Throws std::runtime_error naming the line when the script is malformed.
    static InputScript parse(const std::string& text);
    static InputScript load(const std::filesystem::path& file);

    // Applies every event due by `realTime` that has not been applied yet, in file order.
    // Clicks and typing on a missing object are logged as warnings.
    void applyDue(Engine& engine, double realTime);
    bool finished() const { return next_ >= events_.size(); }
    const std::vector<Event>& events() const { return events_; }

private:
    std::vector<Event> events_;
    size_t next_ = 0;
};

}  // namespace engine
