#include "engine/core/file_io.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>

#include <fmt/format.h>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Closes the descriptor it holds, once.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }
    int get() const { return fd_; }
    // The result of close(2); the descriptor is gone either way.
    int close() {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

RegularFileRead failedRead(std::string error) {
    RegularFileRead read;
    read.status = RegularFileRead::Status::Failed;
    read.error = std::move(error);
    return read;
}

RegularFileRead notRegular(const fs::path& file, mode_t mode) {
    return failedRead(fmt::format("{} is {}, not a regular file", file.string(), kindOf(mode)));
}

RegularFileRead unreadable(const fs::path& file, int error) {
    return failedRead(fmt::format("cannot read {}: {}", file.string(), std::strerror(error)));
}

bool writeAll(int fd, std::string_view contents) {
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

constexpr std::string_view kTemporaryMark = ".tmp-";

// The name of one of `writer`'s temporary files for `file`: <file>.tmp-<process id>-<16 hex digits>.
// The process id tells whose it is (and keeps a forked copy, which shares the random names, apart).
fs::path temporaryName(const fs::path& file, pid_t writer, std::uint64_t unique) {
    fs::path tmp = file;
    tmp += fmt::format("{}{}-{:016x}", kTemporaryMark, writer, unique);
    return tmp;
}

// The writing process of `name` when it is a temporaryName() for `file`: read back and checked by
// writing it again, so only the exact form counts.
std::optional<pid_t> temporaryWriter(const fs::path& file, const fs::path& name) {
    const std::string text = name.filename().string();
    const std::string prefix = file.filename().string() + std::string(kTemporaryMark);
    if (!text.starts_with(prefix)) return std::nullopt;
    const char* const end = text.data() + text.size();
    pid_t writer = 0;
    const auto [pidEnd, pidError] = std::from_chars(text.data() + prefix.size(), end, writer);
    if (pidError != std::errc{} || writer <= 0 || pidEnd == end || *pidEnd != '-') return std::nullopt;
    std::uint64_t unique = 0;
    const auto [uniqueEnd, uniqueError] = std::from_chars(pidEnd + 1, end, unique, 16);
    if (uniqueError != std::errc{} || uniqueEnd != end) return std::nullopt;
    if (temporaryName(file.filename(), writer, unique) != name.filename()) return std::nullopt;
    return writer;
}

// Dead for sure: no such process. A process we may not signal (EPERM) lives.
bool hasEnded(pid_t process) { return ::kill(process, 0) != 0 && errno == ESRCH; }

// A new, empty file beside `file` that no other writer can be using: a random name created
// exclusively, retried when taken. Returns the descriptor (-1 with errno set on failure).
int createTemporary(const fs::path& file, fs::path& tmp) {
    thread_local std::mt19937_64 names{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = temporaryName(file, ::getpid(), names());
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Makes a rename in `folder` durable. Best effort: some file systems cannot sync a folder, and the
// new contents are in place by now either way.
void syncFolder(const fs::path& folder) {
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    FileDescriptor fd(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) static_cast<void>(::fsync(fd.get()));
}

// rename(2) that fails with EEXIST instead of replacing `to`.
int renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    return ::unlink(from.c_str());
}

}  // namespace

RegularFileRead readRegularFile(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return unreadable(file, errno);
    }
    if (!S_ISREG(status.st_mode)) return notRegular(file, status.st_mode);
    // O_NONBLOCK: should the path have turned into a FIFO since, the open does not wait for a writer.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // Renamed away since the stat (another game setting it aside): missing, as if a moment later.
    if (fd.get() < 0 && (errno == ENOENT || errno == ENOTDIR)) return {};
    if (fd.get() < 0) return unreadable(file, errno);
    if (::fstat(fd.get(), &status) != 0) return unreadable(file, errno);
    if (!S_ISREG(status.st_mode)) return notRegular(file, status.st_mode);
    RegularFileRead read;
    read.status = RegularFileRead::Status::Read;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unreadable(file, errno);
        if (n == 0) break;
        read.contents.append(buffer.data(), static_cast<size_t>(n));
    }
    return read;
}

std::string readRequiredFile(const std::filesystem::path& file, std::string_view what) {
    RegularFileRead read = readRegularFile(file);
    switch (read.status) {
        case RegularFileRead::Status::Read: return std::move(read.contents);
        case RegularFileRead::Status::Missing:
            throw std::runtime_error(fmt::format("cannot read {} {}: no such file", what, file.string()));
        case RegularFileRead::Status::Failed: break;
    }
    throw std::runtime_error(fmt::format("cannot read {}: {}", what, read.error));  // the error names the path
}

std::string writeFileAtomically(const std::filesystem::path& file, std::string_view contents) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    struct stat old {};
    const bool replacing = ::stat(file.c_str(), &old) == 0;
    fs::path tmp;
    FileDescriptor fd(createTemporary(file, tmp));
    if (fd.get() < 0)
        return fmt::format("cannot write a temporary file beside {}: {}", file.string(), std::strerror(errno));
    bool ok = writeAll(fd.get(), contents);
    // Best effort: a file system without permission bits keeps its own.
    if (ok && replacing) static_cast<void>(::fchmod(fd.get(), old.st_mode & 07777));
    ok = ok && ::fsync(fd.get()) == 0;
    int savedErrno = errno;
    ok = fd.close() == 0 && ok;
    if (ok && std::rename(tmp.c_str(), file.c_str()) == 0) {
        syncFolder(file.parent_path());
        return {};
    }
    if (ok) savedErrno = errno;
    std::filesystem::remove(tmp, ec);
    return fmt::format("cannot write {}: {}", file.string(), std::strerror(savedErrno));
}

void removeStaleTemporaries(const std::filesystem::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<pid_t> writer = temporaryWriter(file, it->path());
        struct stat status {};
        if (writer && ::lstat(it->path().c_str(), &status) == 0 && S_ISREG(status.st_mode) && hasEnded(*writer))
            static_cast<void>(::unlink(it->path().c_str()));  // unlink(2) never follows a link nor removes a folder
    }
}

SetAside setFileAside(const std::filesystem::path& file, std::string_view suffix) {
    for (int n = 1; n <= 1000; ++n) {
        fs::path aside = file;
        aside += suffix;
        if (n > 1) aside += fmt::format(".{}", n);
        if (renameWithoutReplacing(file, aside) == 0) return {aside, {}};
        if (errno != EEXIST) return {{}, fmt::format("cannot rename {}: {}", file.string(), std::strerror(errno))};
    }
    return {{}, fmt::format("cannot rename {}: every name for it is taken", file.string())};
}

}  // namespace engine
