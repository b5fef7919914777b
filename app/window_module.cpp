/*
 * Finds the window module's shared library, loads it and hands back its entry table only if that
 * fits this build. It looks beside the program first, then in the configured folder. A missing or
 * foreign module comes back as a null entry with a message for the user.
 */
#include "window_module.hpp"

#include <dlfcn.h>

#include <cstring>
#include <system_error>
#include <vector>

#include "product.hpp"

namespace fs = std::filesystem;

WindowModule openWindowModule(const fs::path& programFolder) {
    if (programFolder.empty())
        return {nullptr, "the window module cannot be found: the program's own folder is unknown"};
    const std::vector<fs::path> candidates = {
        programFolder / RACER_WINDOW_MODULE_FILE,
        (programFolder / RACER_WINDOW_MODULE_DIR / RACER_WINDOW_MODULE_FILE).lexically_normal(),
    };
    std::error_code ec;
    const fs::path* found = nullptr;
    for (const auto& candidate : candidates)
        if (fs::exists(candidate, ec)) {
            found = &candidate;
            break;
        }
    if (!found)
        return {nullptr, "the window module is missing (looked for " + candidates[0].string() + " and " +
                             candidates[1].string() + "); reinstall the game, or run it with --headless"};
    const std::string file = found->string();
    // RTLD_NOW resolves the module's functions at load, so a missing one fails here and not in the
    // middle of a run.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        return {nullptr, "the window module " + file + " cannot be loaded: " + (reason ? reason : "unknown reason")};
    }
    const auto* entry = static_cast<const WindowModuleEntry*>(::dlsym(handle, kWindowModuleEntryName));
    // The interface number is tested before the other fields are read, since a different interface
    // may lay them out differently.
    if (!entry || entry->interface != WindowModuleEntry::kInterface || !entry->version ||
        std::strcmp(entry->version, product::kVersion) != 0 || !entry->run) {
        ::dlclose(handle);
        return {nullptr, "the window module " + file + " is not this game's (version " + product::kVersion +
                             "); reinstall the game, or run it with --headless"};
    }
    // The handle stays open on success, because entry points into the loaded module.
    return {entry, {}};
}
