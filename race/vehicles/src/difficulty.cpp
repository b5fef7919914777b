#include "race/vehicles/difficulty.hpp"

#include <array>
#include <string>

#include "engine/core/prefs.hpp"

namespace difficulty {

namespace {

struct Entry {
    Level level;
    std::string_view name;
    float pace;
};

// Normal leaves a clean driver room to beat two of the three cars, Easy all three; at Hard the
// fastest two are quicker than a clean keyboard lap.
constexpr std::array<Entry, 3> kLevels{{
    {Level::Easy, "easy", 0.95f},
    {Level::Normal, "normal", 1.0f},
    {Level::Hard, "hard", 1.11f},
}};

// This run's level from the command line, an engine extension.
struct RunOverride {
    explicit RunOverride(engine::Engine&) {}
    std::optional<Level> level;
};

const Entry& entry(Level level) {
    for (const Entry& e : kLevels)
        if (e.level == level) return e;
    return kLevels[1];
}

}  // namespace

std::string_view name(Level level) { return entry(level).name; }

std::optional<Level> parse(std::string_view text) {
    for (const Entry& e : kLevels)
        if (e.name == text) return e.level;
    return std::nullopt;
}

Level get(engine::Engine& e) {
    if (const std::optional<Level> level = e.extension<RunOverride>().level) return *level;
    return parse(e.prefs().getString(kPrefsKey)).value_or(Level::Normal);
}

void set(engine::Engine& e, Level level) { e.prefs().setString(kPrefsKey, std::string(name(level))); }

void overrideForRun(engine::Engine& e, Level level) { e.extension<RunOverride>().level = level; }

float paceFactor(Level level) { return entry(level).pace; }

}  // namespace difficulty
