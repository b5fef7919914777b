#pragma once
// Whole-file reads and writes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The file's bytes; nullopt when it cannot be opened.
[[nodiscard]] std::optional<std::string> readFile(const std::filesystem::path& file);

// Replaces a file's contents all at once: written to a temporary file beside it, flushed to the
// disk, then renamed over it, so a crash leaves the old file or the new one, never half of one.
// Creates the parent folders when needed. Returns an empty text on success, else what failed.
[[nodiscard]] std::string writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

}  // namespace engine
