#pragma once
// The device's key-value preference store: string, int and float values kept in one file.
// A missing key (or one of another type) reads as empty or 0. Every change is written at once,
// atomically (temporary file, fsync, rename), so a crash never leaves the file half written;
// a damaged file is set aside with a warning and the store starts empty.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Log;

class Prefs {
public:
    // A store without a file (nothing persists), for tests. Warnings and errors go to `log`, or to
    // standard error without one.
    explicit Prefs(Log* log = nullptr) : log_(log) {}
    // A store kept in `file`; its folder is created when needed.
    explicit Prefs(std::filesystem::path file, Log* log = nullptr);

    // The file named by the environment variable `variable`, else $XDG_DATA_HOME/<folder>/prefs.json,
    // else ~/.local/share/<folder>/prefs.json (else <folder>-prefs.json in the working folder).
    static std::filesystem::path defaultFile(const std::string& variable, const std::string& folder);

    std::string getString(std::string_view key) const;
    int getInt(std::string_view key) const;
    float getFloat(std::string_view key) const;
    bool hasKey(std::string_view key) const;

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
    void save();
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
