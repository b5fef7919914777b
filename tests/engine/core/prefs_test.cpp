/*
 * Tests the preferences store against real files in a throwaway folder, mostly by writing through
 * one store and opening a second on the same path to see what reached the disk. Damaged content is
 * expected to be set aside with a warning, while a path that can't be read as a regular file
 * throws. Other tests cover leftovers of killed saves, number ranges, text encoding, batches and
 * the choice of the default path. A log subscription counts or collects the messages where the
 * reaction matters.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/file_io.hpp"

namespace fs = std::filesystem;

namespace {

// Gives each test a path of its own. The process id and the test name are both in the folder name,
// so tests running side by side in separate processes don't share files.
class PrefsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("racer-prefs-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, since several tests
        // count or list the files they find.
        fs::remove_all(dir);
        // The "nested" folder is deliberately not created here: the first write has to make the
        // missing parent folders itself.
        file = dir / "nested" / "prefs.json";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, file;
};

TEST_F(PrefsFile, ValuesSurviveAReopen) {
    {
        // The block closes this store before the file is opened again, so the values below can
        // only come from the disk.
        engine::Prefs p(file);
        p.setString("NameCollected", "Ada");
        p.setInt("MinSave", 1);
        p.setFloat("RawTime", 63.25f);
        p.setFloat("MilliSave", 4.0f);  // a whole float stays a float
    }
    engine::Prefs again(file);
    EXPECT_EQ(again.getString("NameCollected"), "Ada");
    EXPECT_EQ(again.getInt("MinSave"), 1);
    EXPECT_FLOAT_EQ(again.getFloat("RawTime"), 63.25f);
    EXPECT_FLOAT_EQ(again.getFloat("MilliSave"), 4.0f);
    EXPECT_TRUE(again.hasKey("MinSave"));
}

TEST_F(PrefsFile, MissingOrMistypedKeysReadEmpty) {
    engine::Prefs p(file);
    p.setString("name", "x");
    EXPECT_EQ(p.getString("absent"), "");
    EXPECT_EQ(p.getInt("absent"), 0);
    EXPECT_EQ(p.getFloat("absent"), 0.0f);
    // The key exists but holds a string; asking for another type gives the empty value, as for an
    // absent key.
    EXPECT_EQ(p.getInt("name"), 0);
    EXPECT_FALSE(p.hasKey("absent"));
    p.deleteKey("name");
    // A second store reads the file while `p` is still open, which shows that the deletion was
    // written at once.
    EXPECT_FALSE(engine::Prefs(file).hasKey("name"));
}

TEST_F(PrefsFile, WriteLeavesNoTemporaryAndReplacesWhole) {
    engine::Prefs p(file);
    for (int i = 0; i < 20; ++i) p.setInt(std::string("k").append(std::to_string(i)), i);
    // `+=` on a path appends plain text, where `/` would add a folder level. It works on a
    // temporary copy, so `file` stays as it is.
    EXPECT_FALSE(fs::exists(fs::path(file) += ".tmp"));
    // Counts the entries, so a temporary file under whatever name would be noticed after the
    // twenty writes, not just one ending in ".tmp".
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator{}), 1);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\"k19\": 19"), std::string::npos);
}

// A save killed half-way (by the file size limit, as surely as by kill -9): returns the temporary
// file the dead writer left beside `file`.
fs::path temporaryOfAKilledSave(const fs::path& file) {
    // A child process does the write because the signal that cuts it short ends the whole process.
    // The folder must already exist, as the parent lists it afterwards.
    const pid_t child = ::fork();
    if (child == 0) {
        // Writing past 16 bytes raises SIGXFSZ, which by default kills the process, so the
        // 4096-byte save dies after at most 16 bytes. The zero core limit keeps a core file from
        // being written.
        const rlimit noCore{0, 0}, tiny{16, 16};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        static_cast<void>(engine::writeFileAtomically(file, std::string(4096, 'x')));
        // Reached only if the limit did not strike. _Exit skips the exit handlers and static
        // destructors inherited from the test process, and the normal exit makes the signal check
        // in the parent fail.
        std::_Exit(0);
    }
    int status = 0;
    // Waiting also reaps the child. Until then its process id would still exist, and the writer
    // would not count as dead.
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not cut short";
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with(file.filename().string() + ".tmp-" + std::to_string(child)))
            return entry.path();
    // Records the failure without leaving the function, so an empty path still has to be returned.
    ADD_FAILURE() << "the killed save left no temporary file";
    return {};
}

TEST_F(PrefsFile, LoadingRemovesTheTemporaryFilesOfDeadWritersOnly) {
    { engine::Prefs(file).setInt("MinSave", 3); }
    // Needs the save on the line above, which creates the folder and a valid file to load.
    const fs::path killed = temporaryOfAKilledSave(file);
    const std::string name = killed.filename().string();
    const std::string mark = "prefs.json.tmp-";
    // Cuts the process id out of the temporary name, between the mark and the last dash. With
    // "prefs.json.tmp-4242-" plus the unique part, the mark is 15 long and the last dash is at 19,
    // so 4 characters give "4242".
    const std::string dead = name.substr(mark.size(), name.rfind('-') - mark.size());
    // Has the form that the loader accepts: sixteen lowercase hexadecimal digits.
    const std::string unique = "0123456789abcdef";
    const auto in = [&](const std::string& n) { return file.parent_path() / n; };
    const std::vector<std::string> removed = {name, mark + dead + "-" + unique};
    // Each name misses the pattern in one way, or its writer lives: uppercase digits, 15 or 17 of
    // them, a process id with a leading zero or a minus sign, an added ending, missing parts, or
    // another file's name in front.
    const std::vector<std::string> kept = {
        mark + std::to_string(::getpid()) + "-" + unique,  // the test's own: alive
        mark + "1-" + unique,                              // alive (EPERM unless run as root)
        mark + dead + "-0123456789ABCDEF",
        mark + dead + "-0123456789abcde",
        mark + dead + "-0123456789abcdef0",
        mark + "0" + dead + "-" + unique,
        mark + "-" + dead + "-" + unique,
        mark + dead + "-" + unique + ".json",
        mark + dead,
        mark + dead + "-",
        "other.json.tmp-" + dead + "-" + unique,
        "xprefs.json.tmp-" + dead + "-" + unique,
        "prefs.json.damaged.tmp-" + dead + "-" + unique,
    };
    for (const std::string& n : removed) std::ofstream(in(n)) << "half";
    for (const std::string& n : kept) std::ofstream(in(n)) << "kept";
    // A folder and, below, a symbolic link whose names fit the pattern exactly. Cleaning up must
    // take regular files only, and leave the link's target alone as well.
    const fs::path folder = in(mark + dead + "-1111111111111111");
    fs::create_directory(folder);
    std::ofstream(folder / "inside") << "kept";
    const fs::path link = in(mark + dead + "-2222222222222222");
    const fs::path target = dir / "target";
    std::ofstream(target) << "kept";
    fs::create_symlink(target, link);

    // The clean-up happens while the store is being opened; no write is needed to set it off.
    const engine::Prefs p(file);
    EXPECT_EQ(p.getInt("MinSave"), 3);
    for (const std::string& n : removed) EXPECT_FALSE(fs::exists(in(n))) << n;
    for (const std::string& n : kept) EXPECT_TRUE(fs::exists(in(n))) << n;
    EXPECT_TRUE(fs::exists(folder / "inside"));
    // Asks about the link itself; fs::exists would follow it and report on the target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(target));
}

TEST_F(PrefsFile, DamagedFileIsSetAsideWithAWarning) {
    fs::create_directories(file.parent_path());
    // Three kinds of damage: text that breaks off, valid JSON whose top level is not an object,
    // and an object holding a value of a type the store doesn't keep.
    for (const char* bad : {"{\"MinSave\": 1, ", "[1,2]", "{\"a\": [1]}"}) {
        std::ofstream(file) << bad;
        engine::Engine e;
        std::vector<engine::LogType> types;
        auto sub =
            e.log().subscribe([&](const std::string&, const std::string&, engine::LogType t) { types.push_back(t); });
        engine::Prefs p(file, &e.log());
        // The first text does contain MinSave, yet it reads as 0: nothing is salvaged from a
        // damaged file.
        EXPECT_EQ(p.getInt("MinSave"), 0) << bad;
        EXPECT_EQ(types, std::vector<engine::LogType>{engine::LogType::Warning}) << bad;
        EXPECT_TRUE(fs::exists(fs::path(file) += ".damaged")) << bad;
        // After the damaged file is moved away the store goes on as an empty one, and its next
        // write makes a valid file.
        p.setInt("MinSave", 2);
        EXPECT_EQ(engine::Prefs(file).getInt("MinSave"), 2);
        fs::remove(file);
    }
}

TEST_F(PrefsFile, UnwritableLocationIsReportedNotThrown) {
    fs::create_directories(dir);
    // A regular file stands where a folder would be needed, so the write fails for root too, which
    // a permission bit would not ensure.
    std::ofstream(dir / "blocker") << "file, not folder";
    engine::Engine e;
    int errors = 0;
    auto sub = e.log().subscribe([&](const std::string&, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Error) ++errors;
    });
    engine::Prefs p(dir / "blocker" / "prefs.json", &e.log());
    p.setInt("x", 1);
    // The failed write is logged once and the value stays in memory, so the running program can go
    // on using it.
    EXPECT_EQ(p.getInt("x"), 1);
    EXPECT_EQ(errors, 1);
}

std::string fileText(const fs::path& file) {
    // Binary mode keeps the bytes as they are, for exact comparison with what was written.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so two listings can be compared only once sorted.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PrefsFile, TextThatIsNotUtf8IsStoredReplacedAndNoWriteThrows) {
    // The last three bytes are the UTF-8 form of U+FFFD, the replacement character.
    const std::string replaced = "Jos\xEF\xBF\xBD";
    {
        engine::Prefs p(file);
        {
            // Destructors are noexcept by default, so an exception from this write would end the
            // process instead of reaching the test.
            engine::Prefs::Batch batch(p);  // the write happens in the batch's destructor
            // In UTF-8 the byte E9 opens a three-byte sequence, and here nothing follows it, so it
            // is replaced by one U+FFFD.
            p.setString("NameCollected", "Jos\xE9");
        }
        EXPECT_EQ(p.getString("NameCollected"), replaced);
        // FF never occurs in UTF-8 and C3 lacks its second byte. Each bad byte gets a replacement
        // of its own, so two go in and two characters come out.
        p.setString("Other", "\xFF\xC3");
        // Read from memory before the reopen: the replacement is made when the value is set, so
        // the store and its file agree.
        EXPECT_EQ(p.getString("Other"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    }
    engine::Prefs again(file);
    EXPECT_EQ(again.getString("NameCollected"), replaced);
    EXPECT_EQ(again.getString("Other"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(PrefsFile, PathThatCannotBeAFileIsAnErrorAndNothingIsRenamed) {
    struct Case {
        const char* name;
        fs::path path;
        const char* reason;
    };
    fs::create_directories(dir);
    const fs::path folder = dir / "folder";
    fs::create_directories(folder);
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opening it to read would wait for a writer for ever
    const fs::path device = dir / "device";
    fs::create_symlink("/dev/null", device);  // only looked at, never opened
    const fs::path loop = dir / "loop.json";
    // The link's target is its own name, resolved in its own folder, so opening it fails with too
    // many levels of links.
    fs::create_symlink(loop.filename(), loop);  // unreadable even for root
    const fs::path locked = dir / "locked.json";
    std::ofstream(locked) << R"({"MinSave": 1})";
    fs::permissions(locked, fs::perms::none);
    std::vector<Case> cases = {{"folder", folder, "is a folder, not a regular file"},
                               {"fifo", fifo, "is a FIFO, not a regular file"},
                               {"device", device, "is a device, not a regular file"},
                               {"symbolic link loop", loop, "cannot read"}};
    if (::geteuid() != 0) cases.push_back({"unreadable", locked, "cannot read"});  // root reads it anyway
    // Taken once the whole setup is in place. Comparing against it after each case shows that
    // nothing was renamed, set aside or left behind.
    const std::vector<std::string> before = namesIn(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            engine::Prefs p(c.path);
            FAIL() << "no PrefsError";
        } catch (const engine::PrefsError& error) {
            // The message must name both the path and the reason, so that a user can tell which
            // file to look at.
            const std::string message = error.what();
            EXPECT_NE(message.find(c.path.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
        EXPECT_EQ(namesIn(dir), before);
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_fifo(fifo));
    fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(PrefsFile, EachDamagedFileIsSetAsideUnderANameOfItsOwn) {
    fs::create_directories(file.parent_path());
    engine::Engine e;
    std::vector<std::string> warnings;
    auto sub = e.log().subscribe([&](const std::string& message, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Warning) warnings.push_back(message);
    });
    // The first damaged file takes the plain ".damaged" name; the next is numbered from 2, so
    // earlier damage isn't overwritten.
    const fs::path first = fs::path(file) += ".damaged";
    const fs::path second = fs::path(file) += ".damaged.2";
    std::ofstream(file) << "first damage";
    // Opening sets the bad file aside, and the write then puts a good one in its place. The next
    // line damages that one in turn.
    engine::Prefs(file, &e.log()).setInt("MinSave", 1);
    std::ofstream(file) << "second damage";
    engine::Prefs p(file, &e.log());
    EXPECT_EQ(p.getInt("MinSave"), 0);
    EXPECT_EQ(fileText(first), "first damage");
    EXPECT_EQ(fileText(second), "second damage");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("set aside as " + first.string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("set aside as " + second.string()), std::string::npos) << warnings[1];
}

TEST_F(PrefsFile, IntegersOutsideThe32BitRangeAreRefused) {
    fs::create_directories(file.parent_path());
    // The first two are one step past either end of the range. Cut to 32 bits, 4294967297 (2^32 +
    // 1) would become 1 and 18446744073709551615 (2^64 - 1) would become -1, both of which look
    // valid.
    for (const char* number : {"2147483648", "-2147483649", "4294967297", "18446744073709551615"}) {
        SCOPED_TRACE(number);
        const std::string text = std::string(R"({"MinSave": )") + number + "}";
        // The temporary stream closes at the end of the statement, so the full text is on disk
        // before the store opens it.
        std::ofstream(file) << text;
        engine::Engine e;
        std::vector<std::string> warnings;
        auto sub = e.log().subscribe([&](const std::string& message, const std::string&, engine::LogType t) {
            if (t == engine::LogType::Warning) warnings.push_back(message);
        });
        engine::Prefs p(file, &e.log());
        EXPECT_EQ(p.getInt("MinSave"), 0);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("out of the 32-bit integer range"), std::string::npos) << warnings[0];
        EXPECT_EQ(fileText(fs::path(file) += ".damaged"), text);  // kept as it was, not written back cut
        // Frees the plain ".damaged" name; otherwise the next number's file would be set aside
        // under a numbered one.
        fs::remove(fs::path(file) += ".damaged");
    }
    std::ofstream(file) << R"({"MinSave": 2147483647, "SecSave": -2147483648})";
    engine::Prefs edge(file);
    EXPECT_EQ(edge.getInt("MinSave"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(edge.getInt("SecSave"), -2147483647 - 1);
}

TEST_F(PrefsFile, DeeplyNestedFileIsSetAsideNotFollowed) {
    fs::create_directories(file.parent_path());
    // The brackets balance, so the text is well-formed and only its depth stands out. A parser
    // that recursed once per level would need 100000 stack frames; the warning shows that reading
    // stops at the limit of 256.
    std::ofstream(file) << R"({"a":)" << std::string(100000, '[') << std::string(100000, ']') << "}";
    engine::Engine e;
    std::vector<std::string> warnings;
    auto sub = e.log().subscribe([&](const std::string& message, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Warning) warnings.push_back(message);
    });
    engine::Prefs p(file, &e.log());
    EXPECT_FALSE(p.hasKey("a"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("JSON nested deeper than 256 levels"), std::string::npos) << warnings[0];
}

}  // namespace

namespace {

TEST_F(PrefsFile, NonFiniteFloatsAreRefusedAndBatchesWriteOnce) {
    engine::Engine e;
    int warnings = 0;
    auto sub = e.log().subscribe([&](const std::string&, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Warning) ++warnings;
    });
    engine::Prefs p(file, &e.log());
    p.setString("NameCollected", "Ada");
    // JSON has no notation for NaN or infinity. Each such value is refused with one warning, and
    // the file keeps what it held before.
    p.setFloat("RawTime", std::nanf(""));
    p.setFloat("RawTime", INFINITY);
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(engine::Prefs(file).getString("NameCollected"), "Ada");
    {
        engine::Prefs::Batch batch(p);
        p.setInt("MinSave", 1);
        p.setInt("SecSave", 2);
        // A separate store still sees the old file while the batch is open; both values appear
        // together once the batch ends.
        EXPECT_FALSE(engine::Prefs(file).hasKey("MinSave"));  // not written yet
    }
    engine::Prefs again(file);
    EXPECT_EQ(again.getInt("MinSave"), 1);
    EXPECT_EQ(again.getInt("SecSave"), 2);
    EXPECT_EQ(warnings, 2);

    // 1e300 fits a double but is far above the largest float, about 3.4e38, so the file counts as
    // damaged instead of reading as infinity.
    std::ofstream(file) << R"({"RawTime": 1e300})";
    engine::Prefs big(file, &e.log());
    EXPECT_EQ(big.getFloat("RawTime"), 0.0f);
    EXPECT_EQ(warnings, 3);  // set aside as damaged
}

// Sets an environment variable for its lifetime, then puts back what was there.
class ScopedEnv {
public:
    // A null `value` removes the variable. The old text is copied, since the pointer from getenv
    // may go stale once the environment changes; `name` is kept as a pointer and has to outlive
    // the object.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    // Empty means the variable was not set, which differs from set to an empty string; the
    // destructor needs that to choose between unsetting and restoring.
    std::optional<std::string> old_;
};

TEST(PrefsDefaultFile, UsesTheVariableAndFolderItIsGiven) {
    // Fixed for the whole test, so the result doesn't depend on the account running it.
    ScopedEnv home("HOME", "/home/player");
    {
        // The named variable gives the complete file path and wins over the data folder, so
        // "somegame" does not appear in the result.
        ScopedEnv chosen("ENGINE_TEST_PREFS", "/tmp/chosen.json");
        ScopedEnv xdg("XDG_DATA_HOME", "/data");
        EXPECT_EQ(engine::Prefs::defaultFile("ENGINE_TEST_PREFS", "somegame"), fs::path("/tmp/chosen.json"));
    }
    // Removed for the remaining checks even if it is set outside. Next in line is XDG_DATA_HOME,
    // and after that .local/share under HOME.
    ScopedEnv chosen("ENGINE_TEST_PREFS", nullptr);
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data");
        EXPECT_EQ(engine::Prefs::defaultFile("ENGINE_TEST_PREFS", "somegame"), fs::path("/data/somegame/prefs.json"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "");
        EXPECT_EQ(engine::Prefs::defaultFile("ENGINE_TEST_PREFS", "somegame"),
                  fs::path("/home/player/.local/share/somegame/prefs.json"))
            << "an empty folder variable counts as unset";
    }
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(engine::Prefs::defaultFile("ENGINE_TEST_PREFS", "somegame"),
              fs::path("/home/player/.local/share/somegame/prefs.json"));
}

}  // namespace
