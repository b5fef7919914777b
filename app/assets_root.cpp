/*
 * Locates the assets folder, either from the given option or relative to the running program, and
 * returns an error text instead of throwing when the folder is missing.
 */
#include "assets_root.hpp"

#include <system_error>

#include "product.hpp"

namespace fs = std::filesystem;

fs::path programFolder(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        const std::string given = argv0 ? argv0 : "";
        // A bare name was found on PATH: its folder is unknown.
        if (given.find('/') == std::string::npos) return {};
        // Resolved against the current folder, so it is right only while that is still the one the
        // program was started from.
        exe = fs::absolute(given, ec);
        if (ec) return {};
    }
    return exe.parent_path();
}

AssetsRoot findAssetsRoot(const std::string& option, const char* argv0) {
    std::error_code ec;
    if (!option.empty()) {
        // A given option is final: if it is no folder, the default place isn't tried.
        if (fs::is_directory(option, ec)) return {fs::absolute(option, ec).lexically_normal(), {}};
        return {{}, "the assets folder " + option + " (--assets) is not a folder"};
    }
    const fs::path folder = programFolder(argv0);
    if (folder.empty()) return {{}, "no assets folder found: the program's own folder is unknown; give --assets DIR"};
    // A program in /opt/x/bin leads to /opt/x/share/<kFolder>/assets; the ".." is removed
    // textually.
    const fs::path candidate = (folder / ".." / "share" / product::kFolder / "assets").lexically_normal();
    if (fs::is_directory(candidate, ec)) return {candidate, {}};
    return {{}, "no assets folder found at " + candidate.string() + "; give --assets DIR"};
}
