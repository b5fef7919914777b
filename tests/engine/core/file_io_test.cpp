/*
 * Exercises whole-file replacement, reading and setting aside under threads, forked processes and
 * odd kinds of file. Each test works in an empty folder of its own, so counting the folder's
 * entries afterwards shows whether a temporary was left behind. The concurrent tests check
 * contents whose shape reveals a mix of two writes, or load a preference store again and expect no
 * complaint. Forked children report through their exit status and must leave by std::_Exit, or
 * they would carry on with the parent's test and its TearDown.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/file_io.hpp"
#include "engine/core/log.hpp"
#include "engine/core/prefs.hpp"

namespace fs = std::filesystem;

namespace {

class FileIo : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("racer-file-io-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "shared.txt";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, file;
};

// Writer `w`'s `n`th contents: a header, a body long enough to take several writes, and an end mark.
std::string contentsOf(int w, int n) {
    // The modulo keeps the body a letter for any writer number from 0 up: writer 0 fills with a,
    // writer 7 with h.
    return "writer " + std::to_string(w) + " write " + std::to_string(n) + "\n" +
           std::string(20000, static_cast<char>('a' + w % 26)) + "\nend\n";
}

// The length is fixed by the header: "writer 3 write 7" and its newline take 17 characters, so the
// whole text must be 17 + 20000 + 5 = 20022, the 5 being the end mark.
bool looksWhole(const std::string& text) {
    const auto header = text.find('\n');
    if (text.rfind("writer ", 0) != 0 || header == std::string::npos || text.size() != header + 1 + 20000 + 5)
        return false;
    const char body = text[header + 1];
    // The first character that differs from the body's letter must be the newline just after the
    // 20000. A body mixed from two writers would differ sooner.
    return text.find_first_not_of(body, header + 1) == header + 1 + 20000 && text.ends_with("\nend\n");
}

TEST_F(FileIo, ConcurrentWritersOfOneFileNeverShareATemporaryOrLeaveHalfAFile) {
    constexpr int kWriters = 8, kWrites = 40;
    std::atomic<int> failures{0}, torn{0};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            // Before the first write the file is missing, which is no tear; contents are judged
            // only after a successful read.
            const engine::RegularFileRead read = engine::readRegularFile(file);
            if (read.status == engine::RegularFileRead::Status::Read && !looksWhole(read.contents)) ++torn;
        }
    });
    std::vector<std::thread> writers;
    // The writer's number is captured by value because the loop goes on changing w while the
    // threads run.
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int n = 0; n < kWrites; ++n)
                if (!engine::writeFileAtomically(file, contentsOf(w, n)).empty()) ++failures;
        });
    for (auto& t : writers) t.join();
    // Set only after the writers have joined, so the reader keeps reading for as long as they
    // write. It is joined before the locals it refers to go away.
    done = true;
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    const engine::RegularFileRead last = engine::readRegularFile(file);
    EXPECT_TRUE(looksWhole(last.contents));
    // One entry means the shared file alone; a temporary from any of the 320 writes would raise
    // the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "a temporary file was left";
}

TEST_F(FileIo, ForkedGamesSharingAPreferenceFileLeaveAValidStore) {
    const fs::path prefs = dir / "prefs.json";
    std::vector<pid_t> children;
    for (int game = 0; game < 4; ++game) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A game of its own: errors (a failed write) make the exit status non-zero.
            engine::Log log;
            int errors = 0;
            auto sub = log.subscribe([&](const std::string&, const std::string&, engine::LogType t) {
                if (t == engine::LogType::Error || t == engine::LogType::Warning) ++errors;
            });
            try {
                engine::Prefs store(prefs, &log);
                // Each game writes its own key, but the test does not ask which keys survive the
                // others' replacements, only that the file stays loadable.
                for (int n = 0; n < 50; ++n) store.setInt("game" + std::to_string(game), n);
            } catch (...) {
                ++errors;
            }
            // Ends the child without destructors or exit handlers, so it neither forks more games
            // from the loop nor removes the folder its siblings are using.
            std::_Exit(errors == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // WIFEXITED comes first because a child killed by a signal has no exit status to read.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a game failed a write";
    }
    engine::Log log;
    int warnings = 0;
    // Counts messages of every type, so loading the store must be silent.
    auto sub = log.subscribe([&](const std::string&, const std::string&, engine::LogType) { ++warnings; });
    const engine::Prefs store(prefs, &log);
    EXPECT_EQ(warnings, 0) << "the store was left damaged";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

TEST_F(FileIo, ForkedGamesStartingOnOneDamagedFileAllStart) {
    const fs::path prefs = dir / "prefs.json";
    std::ofstream(prefs) << "damaged";
    // The pipe is a starting gate: a read on it returns once every write end is closed. Each child
    // therefore closes its inherited copy before reading, and the parent closes its own after the
    // last fork.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int game = 0; game < 8; ++game) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(gate[1]);
            char go = 0;
            static_cast<void>(::read(gate[0], &go, 1));  // all start together, when the gate closes
            engine::Log log;
            try {
                engine::Prefs store(prefs, &log);
                store.setInt("game" + std::to_string(game), 1);
            } catch (...) {
                std::_Exit(1);
            }
            std::_Exit(0);
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a game could not open the store";
    }
    // The original bytes must be under the first set-aside name, whichever game got there first.
    // The += appends to the file name without a separator, giving prefs.json.damaged.
    EXPECT_EQ(engine::readRegularFile(fs::path(prefs) += ".damaged").contents, "damaged");
}

TEST_F(FileIo, ReplacingAFileKeepsItsPermissions) {
    std::ofstream(file) << "old";
    // Mode 0600 differs from what a new file gets under a common umask, so a replacement that took
    // the default mode would show.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(engine::writeFileAtomically(file, "new"), "");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(engine::readRegularFile(file).contents, "new");

    const fs::path fresh = dir / "fresh.txt";
    // The umask is fixed so that the expected mode is known: 0666 without 022 is 0644.
    const mode_t mask = ::umask(022);
    ASSERT_EQ(engine::writeFileAtomically(fresh, "x"), "");
    ::umask(mask);
    EXPECT_EQ(fs::status(fresh).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(FileIo, SetAsideNeverReplacesAnEarlierFile) {
    // Another file's set-aside name, which must not affect the numbering for shared.txt.
    std::ofstream(dir / "a.damaged") << "earlier";
    std::ofstream(file) << "one";
    const engine::SetAside first = engine::setFileAside(file, ".damaged");
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(first.file, fs::path(file) += ".damaged");
    // The first call moved the file away, so it has to be made again.
    std::ofstream(file) << "two";
    const engine::SetAside second = engine::setFileAside(file, ".damaged");
    // The plain suffix is taken by now, and numbering goes on from 2.
    EXPECT_EQ(second.file, fs::path(file) += ".damaged.2");
    EXPECT_EQ(engine::readRegularFile(first.file).contents, "one");
    EXPECT_EQ(engine::readRegularFile(second.file).contents, "two");
    EXPECT_FALSE(fs::exists(file));
    // Nothing is left to move: the returned path is empty and the error names the file.
    const engine::SetAside missing = engine::setFileAside(file, ".damaged");
    EXPECT_TRUE(missing.file.empty());
    EXPECT_NE(missing.error.find(file.string()), std::string::npos) << missing.error;
}

TEST_F(FileIo, ReadingARegularFileNeverOpensAnythingElse) {
    EXPECT_EQ(engine::readRegularFile(dir / "absent").status, engine::RegularFileRead::Status::Missing);
    // A missing parent folder counts as Missing too, not as Failed.
    EXPECT_EQ(engine::readRegularFile(dir / "absent" / "deeper").status, engine::RegularFileRead::Status::Missing);
    const fs::path fifo = dir / "fifo";
    // Opening a FIFO for reading blocks until a writer comes, and none does here, so its kind must
    // be found out before any open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const engine::RegularFileRead fromFifo = engine::readRegularFile(fifo);  // would hang if opened
    EXPECT_EQ(fromFifo.status, engine::RegularFileRead::Status::Failed);
    EXPECT_EQ(fromFifo.error, fifo.string() + " is a FIFO, not a regular file");
    const engine::RegularFileRead fromFolder = engine::readRegularFile(dir);
    EXPECT_EQ(fromFolder.error, dir.string() + " is a folder, not a regular file");
    // The length is given because a plain literal would end at the zero byte: 5 + 1 + 1 + 4 = 11.
    const std::string bytes("bytes\0\xFFmore", 11);
    std::ofstream(file, std::ios::binary) << bytes;
    const engine::RegularFileRead read = engine::readRegularFile(file);
    EXPECT_EQ(read.status, engine::RegularFileRead::Status::Read);
    EXPECT_EQ(read.contents, bytes);
}

}  // namespace
