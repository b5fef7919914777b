#pragma once
// The overlay log console: every message of the engine log, coloured by type and stamped with the
// local time, in a scrolling box drawn with the immediate-mode GUI over the game. A key, a named
// input button or a screen button (ShowHideConsole) toggles it.
//
// Each message costs the formatting of its own entry, whatever the number collected and whatever
// tags it holds: the joined text grows at its front or end in place, only new entries are laid
// out, and a frame draws only the entries inside the scroll view. Each entry is drawn on its own:
// a tag it leaves open ends with it, and a closing tag with nothing to close in it shows as
// written, so no message changes how the others look. A font size of 0 or less draws at the box
// style's own size.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "devtools/console/two_ended_text.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/input.hpp"
#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/gui.hpp"

namespace Cindral {

class ConsoleLayout;

class ConsoleGUIController : public engine::BehaviourOf<ConsoleGUIController> {
public:
    enum class ConsoleGUIAnchor : std::int32_t { Top = 1, Bottom = 2 };
    // The screen height is divided by this value to get the console's height; 0 draws nothing.
    enum class ConsoleGUIHeight : std::int32_t { Full = 1, Half = 2, Quarter = 4 };
    // Normal: newest entry last; Reverse: newest entry first.
    enum class ConsoleGUIOrder : std::int32_t { Normal = 1, Reverse = 2 };

    ConsoleGUIController();
    ConsoleGUIController(const ConsoleGUIController& other);
    ~ConsoleGUIController() override;

private:
    // The formatted entries, in display order.
    std::deque<std::string> logValues;
    // "\n" and the entry, for every entry in display order.
    TwoEndedText logText;
    engine::Vector2 scrollPosition{0, 0};
    // 2 x 2 pixels of GUIColor, made in start().
    std::shared_ptr<engine::Texture> backgroundTexture;

public:
    // Drawn while true.
    bool ShowConsole = true;
    // Each entry ends with its message's stack trace.
    bool ShowStackTrace = true;
    // The text starts with the title line.
    bool ShowTitle = true;
    ConsoleGUIOrder ShowOrder = ConsoleGUIOrder::Normal;
    // Key (by the input's key name) that toggles the console.
    std::string KeyCode = "backslash";
    // Input button that also toggles it; empty: none.
    std::string KeyString;
    ConsoleGUIAnchor GUIAnchor = ConsoleGUIAnchor::Bottom;
    ConsoleGUIHeight GUIHeight = ConsoleGUIHeight::Half;
    // Font size of the text, in the rich-text size unit.
    std::int32_t GUIFontSize = 15;
    // Background of the console.
    engine::Color GUIColor{0, 0, 0, 1};
    // Mark the object to survive scene loads (in start()).
    bool DoNotDestroyOnLoad = false;

private:
    // The button toggle's state.
    bool show = false;

public:
    // The local time of day that stamps each entry; the system clock's unless a test sets one.
    std::function<std::tm()> localTime;

    // One entry from one engine log message; the engine log calls it while the console is enabled.
    void Log(const std::string& logString, const std::string& stackTrace, engine::LogType type);
    // For a screen button: the first call hides the console, the next shows it, and so on,
    // whatever the key did in between.
    void ShowHideConsole();

    // Read-only views for tests and tools.
    const std::deque<std::string>& entries() const { return logValues; }
    std::string_view text() const { return logText.view(); }
    engine::Vector2 scroll() const { return scrollPosition; }
    // Bytes of text the console has laid out to measure its entries and title, since it was made.
    std::size_t measuredBytes() const;
    const std::shared_ptr<engine::Texture>& background() const { return backgroundTexture; }

    // Hooks. onEnable/onDisable: subscribe to and leave the engine log, take and leave the taps
    // on the box. start: before the first
    // frame; the object is a root when DoNotDestroyOnLoad is set. update: reads this frame's input.
    // onGUI: inside the window's GUI pass, after every update of the frame.
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    void onGUI() override;

private:
    std::shared_ptr<engine::Texture> MakeTex(std::int32_t width, std::int32_t height, engine::Color col) const;
    engine::Rect area(int screenWidth, int screenHeight, int consoleHeight) const;
    // The console's height in pixels while it is shown; nothing when hidden or GUIHeight leaves
    // it no share of the screen.
    std::optional<int> shownHeight() const;

    engine::Log::Subscription subscription_;
    // While enabled, taps on the shown box are the console's, not the game world's.
    engine::Input::TapTaker tapTaker_;
    // Working state of drawing, kept between frames.
    std::unique_ptr<ConsoleLayout> layout_;
    engine::gui::GUIStyle style_;
    engine::gui::GUIStyle entryStyle_;
    std::string title_;
};

}  // namespace Cindral
