/*
 * Opens a URL by running xdg-open as a child process and turning its exit status into success or
 * failure.
 */
#include "engine/platform/link_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace engine::platform {

bool DesktopLinkOpener::open(const std::string& url) {
    std::string program = "xdg-open";
    std::string argument = url;
    // No shell is involved: the URL reaches the program as one argument, so spaces or ampersands
    // in it need no quoting.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // Waited for here, so it leaves no zombie behind.
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::shared_ptr<LinkOpener> desktopLinkOpener() {
    static const auto opener = std::make_shared<DesktopLinkOpener>();
    return opener;
}

}  // namespace engine::platform
