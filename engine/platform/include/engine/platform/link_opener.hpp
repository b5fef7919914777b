#pragma once
// Opening a web link outside the game: the platform's service. The desktop's opener hands the
// link to the desktop's handler; a game on another platform, or a test, gives its own.

#include <memory>
#include <string>

namespace engine {

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // Opens `url` (already checked to be an http or https link); false when it could not be handed
    // on. It may wait for the handler: callers call it off the game thread.
    [[nodiscard]] virtual bool open(const std::string& url) = 0;
};

namespace platform {

// `xdg-open` with the link as its one argument (no shell), waited for until it exits.
class DesktopLinkOpener final : public LinkOpener {
public:
    [[nodiscard]] bool open(const std::string& url) override;
};

// One desktop opener shared by all its users.
[[nodiscard]] std::shared_ptr<LinkOpener> desktopLinkOpener();

}  // namespace platform

}  // namespace engine
