#pragma once
// What the fuzz targets share: the input as text, a scratch folder for parsers that read files,
// and a check that ends the run (a finding) when a parser breaks its own promise.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace fuzz {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A promise the code under test states in its header; broken, it is a crash like any other.
inline void check(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "fuzz: broken promise: %s\n", promise);
        std::abort();
    }
}

// A folder of this process's own under $TMPDIR (the run script points it into the build tree),
// emptied before every input, so what one input leaves behind (a file set aside) never meets the
// next. Removed when the process ends normally.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "racer-fuzz-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
        path_ = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    // Empties the folder and writes `contents` to `name` in it; returns the file's path.
    std::filesystem::path write(const std::string& name, std::string_view contents) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
            std::filesystem::remove_all(entry.path(), ec);
        const std::filesystem::path file = path_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        check(static_cast<bool>(out.flush()), "the input can be written to the scratch folder");
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace fuzz
