#pragma once
// The device's key-value preference store: string, int and float values kept in one file.
// A missing key (or one of another type) reads as empty or 0. Every change is written at once,
// atomically (temporary file, fsync, rename), so a crash never leaves the file half written;
// a damaged file is set aside with a warning and the store starts empty. Text is kept as UTF-8:
// invalid sequences are replaced by U+FFFD when set. Writes never throw; a failed one is logged.

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Log;

// The preference file cannot be used: the path is a folder, a device, a FIFO or a socket, it
// cannot be read, or it is damaged and cannot be set aside. The message names the path and why.
class PrefsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Prefs {
public:
    // A store without a file (nothing persists), for tests. Warnings and errors go to `log`, or to
    // standard error without one.
    explicit Prefs(Log* log = nullptr) : log_(log) {}
    // A store kept in `file`; its folder is created when needed. A regular file that is not a
    // valid store (bad JSON, nesting past the JSON limit, a value that is not text, a 32-bit
    // integer or a finite float) is renamed to <file>.damaged (or .damaged.2, … never over an
    // earlier one) with a warning, and the store starts empty. Throws PrefsError when the path
    // cannot be used as a file at all; nothing is renamed then. Temporary files of the store's
    // writes that processes no longer alive left behind are removed first.
    explicit Prefs(std::filesystem::path file, Log* log = nullptr);

    // The file named by the environment variable `variable`, else $XDG_DATA_HOME/<folder>/prefs.json,
    // else ~/.local/share/<folder>/prefs.json (else <folder>-prefs.json in the working folder).
    static std::filesystem::path defaultFile(const std::string& variable, const std::string& folder);

    std::string getString(std::string_view key) const;
    int getInt(std::string_view key) const;
    float getFloat(std::string_view key) const;
    bool hasKey(std::string_view key) const;

    // Invalid UTF-8 in `value` is stored as U+FFFD.
    void setString(std::string_view key, std::string value);
    void setInt(std::string_view key, int value);
    // A value that is not finite is refused with a warning (the file could not hold it).
    void setFloat(std::string_view key, float value);
    void deleteKey(std::string_view key);
    void deleteAll();

    const std::filesystem::path& file() const { return file_; }

    // Changes made while a batch lives are written once, together, when it ends.
    class Batch {
    public:
        explicit Batch(Prefs& prefs) : prefs_(prefs) { ++prefs_.batchDepth_; }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();

    private:
        Prefs& prefs_;
    };

private:
    using Value = std::variant<std::string, int, float>;
    void load();
    void setAsideDamaged(const std::string& reason, const std::string& damaged);
    void save() noexcept;
    template <class T>
    T get(std::string_view key) const;
    void set(std::string_view key, Value value);

    std::filesystem::path file_;
    Log* log_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
    int batchDepth_ = 0;
    bool unsaved_ = false;
};

}  // namespace engine
