/*
 * Turns each engine log message into one rich-text entry and draws the entries in view in a
 * scrolling box. A message is formatted once, on arrival, and goes to the same end of the joined
 * text, the entry list and the layout's records. Nothing is measured until the GUI pass, which
 * brings the layout up to date before asking it for heights and positions, then uses these to pick
 * what to draw. The rectangle that places the view also decides which taps the console takes, so
 * both follow the current settings.
 */
#include "devtools/console/console_gui_controller.hpp"

#include <algorithm>
#include <charconv>

#include "console_layout.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/font.hpp"

namespace Cindral {

namespace {

std::tm systemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

ConsoleGUIController::ConsoleGUIController() : layout_(std::make_unique<ConsoleLayout>()) {}

// The layout is copied in depth because its records match logValues index by index. The log
// subscription and tap taker are left out: their callbacks capture the other object's address, so
// the copy has to get its own in onEnable().
ConsoleGUIController::ConsoleGUIController(const ConsoleGUIController& other)
    : engine::BehaviourOf<ConsoleGUIController>(other),
      logValues(other.logValues),
      logText(other.logText),
      scrollPosition(other.scrollPosition),
      backgroundTexture(other.backgroundTexture),
      ShowConsole(other.ShowConsole),
      ShowStackTrace(other.ShowStackTrace),
      ShowTitle(other.ShowTitle),
      ShowOrder(other.ShowOrder),
      KeyCode(other.KeyCode),
      KeyString(other.KeyString),
      GUIAnchor(other.GUIAnchor),
      GUIHeight(other.GUIHeight),
      GUIFontSize(other.GUIFontSize),
      GUIColor(other.GUIColor),
      DoNotDestroyOnLoad(other.DoNotDestroyOnLoad),
      show(other.show),
      localTime(other.localTime),
      layout_(std::make_unique<ConsoleLayout>(*other.layout_)) {}

// Defined here because the header only declares ConsoleLayout, and destroying the unique_ptr needs
// the complete type.
ConsoleGUIController::~ConsoleGUIController() = default;

std::size_t ConsoleGUIController::measuredBytes() const { return layout_->measuredBytes(); }

void ConsoleGUIController::onEnable() {
    subscription_ = engine().log().subscribe([this](const std::string& message, const std::string& stackTrace,
                                                    engine::LogType type) { Log(message, stackTrace, type); });
    // The box is worked out anew at each tap, so a hidden console takes none and a changed anchor
    // or height counts at once.
    tapTaker_ = engine().input().addTapTaker([this](engine::Vector2 pixel) {
        const engine::Application& app = engine().application();
        const std::optional<int> height = shownHeight();
        return height && area(app.screenWidth, app.screenHeight, *height).contains(pixel);
    });
}

void ConsoleGUIController::onDisable() {
    subscription_.reset();
    tapTaker_.reset();
}

void ConsoleGUIController::start() {
    if (DoNotDestroyOnLoad) gameObject().dontDestroyOnLoad();
    // The colour is baked into the pixels here, so a later change of GUIColor doesn't reach the
    // background by itself.
    backgroundTexture = MakeTex(2, 2, GUIColor);
}

void ConsoleGUIController::update() {
    const engine::Input& input = engine().input();
    // One toggle even when key and button go down in the same frame; two would cancel out.
    if (input.getKeyDown(KeyCode) || (!KeyString.empty() && input.getButtonDown(KeyString))) ShowConsole = !ShowConsole;
}

void ConsoleGUIController::ShowHideConsole() {
    ShowConsole = show;
    show = !show;
}

void ConsoleGUIController::Log(const std::string& logString, const std::string& stackTrace, engine::LogType type) {
    std::string_view open, close;
    if (type == engine::LogType::Warning) {
        open = "<color=#FFC107>";
        close = "</color>";
    } else if (type == engine::LogType::Error) {
        open = "<color=#FF534A>";
        close = "</color>";
    }
    // The device culture's long time form is the C locale's: hours, minutes and seconds.
    const std::tm now = localTime ? localTime() : systemLocalTime();
    char stamp[32];
    const std::size_t stampLength = std::strftime(stamp, sizeof stamp, "%H:%M:%S", &now);
    // The stack trace's size in its shortest decimal form: 15 gives 12, 16 gives 12.8.
    char size[32];
    const auto sizeEnd = std::to_chars(size, size + sizeof size, static_cast<double>(GUIFontSize) / 1.25).ptr;

    std::string entry;
    // The fixed parts take at most 26 characters, which leaves 14 of the 40 for the size number.
    entry.reserve(open.size() + stampLength + logString.size() + stackTrace.size() + 40);
    entry += open;
    entry += '[';
    entry.append(stamp, stampLength);
    entry += "] ";
    entry += logString;
    if (ShowStackTrace) {
        entry += "\n<size=";
        entry.append(size, sizeEnd);
        entry += '>';
        entry += stackTrace;
        entry += "</size>";
    }
    entry += close;

    const bool atFront = ShowOrder != ConsoleGUIOrder::Normal;
    if (atFront) {
        logText.prepend("\n", entry);
        logValues.push_front(std::move(entry));
    } else {
        logText.append("\n", entry);
        logValues.push_back(std::move(entry));
    }
    // Must name the end just used for logValues, once per entry, or the records would describe
    // other entries.
    layout_->added(atFront);
}

std::shared_ptr<engine::Texture> ConsoleGUIController::MakeTex(std::int32_t width, std::int32_t height,
                                                               engine::Color col) const {
    // Clamped before the cast, since a negative int would become a huge size_t.
    const std::vector<engine::Color> pixels(
        static_cast<std::size_t>(std::max(width, 1)) * static_cast<std::size_t>(std::max(height, 1)), col);
    auto texture = std::make_shared<engine::Texture>(width, height);
    (void)texture->setPixels(pixels);
    texture->apply();
    return texture;
}

// On a 1280 x 720 screen at Half, consoleHeight is 360: Top spans y 10 to 350 and Bottom y 360 to
// 710, both 1260 wide. An anchor value outside the enum gives an empty rectangle.
engine::Rect ConsoleGUIController::area(int screenWidth, int screenHeight, int consoleHeight) const {
    const auto f = [](int v) { return static_cast<float>(v); };
    switch (GUIAnchor) {
        case ConsoleGUIAnchor::Top: return {10, 10, f(screenWidth - 20), f(consoleHeight - 20)};
        case ConsoleGUIAnchor::Bottom:
            return {10, f(screenHeight - consoleHeight), f(screenWidth - 20), f(consoleHeight - 10)};
    }
    return {0, 0, 0, 0};
}

std::optional<int> ConsoleGUIController::shownHeight() const {
    const int divisor = static_cast<int>(GUIHeight);
    if (!ShowConsole || divisor == 0) return std::nullopt;  // divisor 0: no share of the screen to draw in
    return engine().application().screenHeight / divisor;
}

void ConsoleGUIController::onGUI() {
    const std::optional<int> shown = shownHeight();
    if (!shown) return;
    const engine::Application& app = engine().application();
    const int consoleHeight = *shown;
    const float width = static_cast<float>(app.screenWidth);

    auto& gui = engine().extension<engine::gui::Gui>();
    style_ = gui.skin.box;
    style_.alignment = engine::TextAnchor::UpperLeft;
    style_.richText = true;
    style_.normalBackground = backgroundTexture;
    style_.wordWrap = true;

    title_.clear();
    if (ShowTitle) {
        title_ += app.productName;
        title_ += ' ';
        title_ += app.version;
        title_ += " LOG CONSOLE: \n";
    }
    const engine::Rect view = area(app.screenWidth, app.screenHeight, consoleHeight);

    // style_ still has the box's own font size here; the layout needs both sizes, as an empty last
    // line uses the style's.
    layout_->update(engine().extension<engine::Fonts>(), logValues, title_, style_, GUIFontSize, width);

    // Pieces of the text drawn alone: no background of their own, unsized text at the console's size.
    entryStyle_ = style_;
    entryStyle_.normalBackground = nullptr;
    if (GUIFontSize > 0) entryStyle_.fontSize = GUIFontSize;
    const auto padding = static_cast<float>(style_.padding.top + style_.padding.bottom);

    const float contentHeight = std::max(static_cast<float>(consoleHeight), layout_->boxHeight());
    // The position returned here is the one used below to choose the visible entries, so they
    // match this frame's scrolling.
    scrollPosition = gui.beginScrollView(view, scrollPosition, {0, 0, 0, contentHeight}, false, true);
    gui.box({0, 0, width, contentHeight}, {}, style_);
    const double top = scrollPosition.y;
    const double bottom = top + static_cast<double>(view.height);
    if (!title_.empty() && layout_->titleBottom() > top)
        gui.box({0, 0, width, layout_->titleBottom() + static_cast<float>(style_.padding.bottom)}, title_, entryStyle_);
    for (std::size_t i = layout_->firstBelow(top); i < layout_->size() && layout_->entryTop(i) < bottom; ++i) {
        // entryTop() is where the text starts, with the top padding already counted, and the box
        // adds that padding again. With a padding of 4 and an entry top of 100, the box goes to
        // 96.
        const auto y = static_cast<float>(layout_->entryTop(i)) - static_cast<float>(style_.padding.top);
        gui.box({0, y, width, layout_->entryHeight(i) + padding}, logValues[i], entryStyle_);
    }
    gui.endScrollView();
}

}  // namespace Cindral
