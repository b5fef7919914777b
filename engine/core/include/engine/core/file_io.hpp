#pragma once
// Whole-file reads and writes.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// What reading a file that has to be a regular one found.
struct [[nodiscard]] RegularFileRead {
    enum class Status {
        Read,     // contents holds the file's bytes
        Missing,  // nothing at the path (or its folder does not exist yet)
        Failed,   // error says why, naming the path
    };
    Status status = Status::Missing;
    std::string contents;
    std::string error;
};

// Reads a whole file that must be a regular one, without ever blocking: the path is checked
// before it is opened, and a folder, device, FIFO or socket is refused unopened (a FIFO would
// hang the read, a device could be anything).
RegularFileRead readRegularFile(const std::filesystem::path& file);

// The bytes of a file the caller cannot do without (readRegularFile's rules); throws
// std::runtime_error "cannot read <what> ...", naming the path and the reason, when it is missing,
// unreadable or no regular file.
[[nodiscard]] std::string readRequiredFile(const std::filesystem::path& file, std::string_view what);

// Replaces a file's contents all at once: written to a temporary file of its own beside it (so
// writers of the same file never share one), flushed to the disk, renamed over it, then the
// folder is flushed too, so a crash leaves the old file or the new one, never half of one. An
// existing file keeps its permission bits; a new one gets 0644 less the umask. Creates the parent
// folders when needed. Returns an empty text on success, else what failed.
[[nodiscard]] std::string writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

// Removes what writeFileAtomically left beside `file` in processes that died while writing: the
// regular files named as its temporary files for `file` whose process is no longer alive. Every
// other name stays, and so does a folder or a link by such a name (never followed) and the file of
// a live process, or of one that cannot be told dead. Best effort: what cannot be listed or
// removed stays too.
void removeStaleTemporaries(const std::filesystem::path& file);

// Where setFileAside put a file: the new name, or an empty path and what failed.
struct [[nodiscard]] SetAside {
    std::filesystem::path file;
    std::string error;
};

// Renames `file` to `<file><suffix>`, or `<file><suffix>.2`, `.3`, … when that name is taken:
// never over an existing file, even when another process sets a file aside at the same time.
SetAside setFileAside(const std::filesystem::path& file, std::string_view suffix);

}  // namespace engine
