/*
 * Keeps a map from text keys to string, int or float values in memory and mirrors it in one JSON
 * file. The constructor reads the file once; from then on the getters answer from the map, and a
 * change rewrites the whole file through save(). While a Batch is alive, save() only marks the
 * store as unsaved, and the last Batch to end does the write. A damaged file is moved aside before
 * the store starts empty, whereas one that cannot be read makes construction throw.
 */
#include "engine/core/prefs.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/file_io.hpp"
#include "engine/core/log.hpp"
#include "engine/core/text_encoding.hpp"
#include "engine/json/json.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

// An integer of the store, which holds 32-bit ones only: anything wider would be cut.
int storedInt(const std::string& key, const json::Value& v) {
    // Unsigned values are checked as unsigned: 18446744073709551615 read as int64 would wrap to -1
    // and pass for a valid int.
    const bool fits =
        v.is_number_unsigned() ? std::in_range<int>(v.get<std::uint64_t>()) : std::in_range<int>(v.get<std::int64_t>());
    if (!fits)
        throw std::runtime_error(fmt::format("key '{}' holds {}, out of the 32-bit integer range", key, v.dump()));
    return static_cast<int>(v.get<std::int64_t>());
}

}  // namespace

Prefs::Prefs(fs::path file, Log* log) : file_(std::move(file)), log_(log) { load(); }

// The first variable that is set and not empty wins. `variable` names the file itself, while the
// other two name a base directory; with none of them the file is relative to the working
// directory.
fs::path Prefs::defaultFile(const std::string& variable, const std::string& folder) {
    if (const char* p = std::getenv(variable.c_str()); p && *p) return p;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / folder / "prefs.json";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / folder / "prefs.json";
    return fs::path(folder + "-prefs.json");
}

void Prefs::load() {
    removeStaleTemporaries(file_);
    const RegularFileRead file = readRegularFile(file_);
    if (file.status == RegularFileRead::Status::Missing) return;
    // Starting empty here would let the next save() overwrite a file that may be intact but was
    // unreadable just now.
    if (file.status == RegularFileRead::Status::Failed) throw PrefsError(fmt::format("preferences: {}", file.error));
    try {
        const json::Value doc = json::parse(file.contents);
        if (!doc.is_object()) throw std::runtime_error("not a JSON object");
        // Entries go to a local map first, so one that throws midway leaves no half-read store in
        // values_.
        std::map<std::string, Value, std::less<>> read;
        for (auto& [key, v] : doc.items()) {
            if (v.is_string()) read[key] = v.get<std::string>();
            else if (v.is_number_integer()) read[key] = storedInt(key, v);
            else if (v.is_number_float()) {
                double d = v.get<double>();
                // 1e39 is a fine double but beyond the largest float (about 3.4e38), and casting
                // it would be undefined behaviour.
                if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
                    throw std::runtime_error(fmt::format("key '{}' holds a number out of range", key));
                read[key] = static_cast<float>(d);
            } else throw std::runtime_error(fmt::format("key '{}' holds neither text nor a number", key));
        }
        values_ = std::move(read);
    } catch (const std::exception& e) {
        setAsideDamaged(e.what(), file.contents);
    }
}

void Prefs::setAsideDamaged(const std::string& reason, const std::string& damaged) {
    const SetAside aside = setFileAside(file_, ".damaged");
    // The file is read again only when the move failed. If it is gone or no longer holds the bytes
    // in `damaged`, there is nothing left to preserve and starting empty is fine.
    const auto now = aside.error.empty() ? RegularFileRead{} : readRegularFile(file_);
    if (!aside.error.empty() && (now.status == RegularFileRead::Status::Missing ||
                                 (now.status == RegularFileRead::Status::Read && now.contents != damaged))) {
        // Another game on the same file set it aside first (and may have written a new one since).
        logTo(log_, LogType::Warning,
              fmt::format("Preferences file {} is damaged ({}); already set aside, starting empty", file_.string(),
                          reason));
        values_.clear();
        return;
    }
    // The damaged file is still in place, so going on would let the next save() destroy it.
    if (!aside.error.empty())
        throw PrefsError(fmt::format("preferences: {} is damaged ({}) and cannot be set aside: {}", file_.string(),
                                     reason, aside.error));
    logTo(log_, LogType::Warning,
          fmt::format("Preferences file {} is damaged ({}); set aside as {} and starting empty", file_.string(), reason,
                      aside.file.string()));
    values_.clear();
}

// Batches nest: only the one that brings the depth back to 0 writes, so three changes inside a
// batch cost one write. The depth drops first, or save() would merely postpone again.
Prefs::Batch::~Batch() {
    if (--prefs_.batchDepth_ == 0 && prefs_.unsaved_) prefs_.save();
}

void Prefs::save() noexcept {
    if (batchDepth_ > 0) {
        unsaved_ = true;
        return;
    }
    // Cleared before the write, so a failed write is not repeated by itself; the map keeps the
    // values and the next change writes all of them again.
    unsaved_ = false;
    // Without a path the values live in memory only.
    if (file_.empty()) return;
    try {
        nlohmann::json doc = nlohmann::json::object();
        // Each value keeps its own JSON type: 2.0f is written as 2.0, not 2, so load() reads it
        // back as a float.
        for (auto& entry : values_) std::visit([&](auto& x) { doc[entry.first] = x; }, entry.second);
        // Keys are not checked for valid UTF-8 when set; `replace` writes U+FFFD for bad bytes
        // where dump() would otherwise throw and lose the whole save.
        std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        if (std::string error = writeFileAtomically(file_, text); !error.empty())
            logTo(log_, LogType::Error, fmt::format("Preferences not saved: {}", error));
    } catch (const std::exception& e) {
        try {
            logTo(log_, LogType::Error, fmt::format("Preferences not saved: {}", e.what()));
        } catch (...) {
            // Out of memory for the message too: the write is lost, the game goes on.
        }
    }
}

// No conversion between types: a key holding 2.5f gives 0 from getInt(), the same as a missing
// key. hasKey() tells a missing key from a stored zero.
template <class T>
T Prefs::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return T{};
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return T{};
}

std::string Prefs::getString(std::string_view key) const { return get<std::string>(key); }
int Prefs::getInt(std::string_view key) const { return get<int>(key); }
float Prefs::getFloat(std::string_view key) const { return get<float>(key); }
bool Prefs::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Prefs::set(std::string_view key, Value value) {
    auto it = values_.find(key);
    // An equal value causes no write. The comparison includes the type, so replacing int 1 by
    // float 1.0f counts as a change.
    if (it != values_.end() && it->second == value) return;
    if (it != values_.end()) it->second = std::move(value);
    else values_.emplace(std::string(key), std::move(value));
    save();
}

// Malformed bytes become U+FFFD before storing, so getString() gives the same text before and
// after a reload.
void Prefs::setString(std::string_view key, std::string value) { set(key, decodeUtf8(value)); }
void Prefs::setInt(std::string_view key, int value) { set(key, value); }
void Prefs::setFloat(std::string_view key, float value) {
    // JSON has no infinity or NaN: the library would write null, which load() takes for a damaged
    // file.
    if (!std::isfinite(value)) {
        logTo(log_, LogType::Warning, fmt::format("Preference '{}' not set: {} is not a finite number", key, value));
        return;
    }
    set(key, value);
}

void Prefs::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    save();
}

void Prefs::deleteAll() {
    values_.clear();
    save();
}

}  // namespace engine
