/*
 * Carries a race's stored values out of one preference store and into another, keeping each
 * value's type.
 */
#include "replay_setup.hpp"

#include <string>

#include "race/vehicles/difficulty.hpp"

std::vector<replay::StartValue> raceStartValues(engine::Engine& engine) {
    const engine::Prefs& prefs = engine.prefs();
    std::vector<replay::StartValue> values;
    // A key the store lacks is left out, so the playback finds it missing too.
    for (const char* key : {"MinSave", "SecSave"})
        if (prefs.hasKey(key)) values.push_back({key, prefs.getInt(key)});
    for (const char* key : {"MilliSave", "RawTime"})
        if (prefs.hasKey(key)) values.push_back({key, prefs.getFloat(key)});
    // Added even when no pace is stored, so a playback never depends on the default.
    values.push_back({std::string(difficulty::kPrefsKey), std::string(difficulty::name(difficulty::get(engine)))});
    return values;
}

void putStartValues(engine::Prefs& prefs, const std::vector<replay::StartValue>& values) {
    for (const replay::StartValue& v : values) {
        if (const int* i = std::get_if<int>(&v.value)) prefs.setInt(v.key, *i);
        else if (const float* f = std::get_if<float>(&v.value)) prefs.setFloat(v.key, *f);
        else prefs.setString(v.key, std::get<std::string>(v.value));
    }
}
