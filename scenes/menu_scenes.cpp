// The name-entry screen (the build's first scene) and mode selection.

#include "engine/ui/reflow.hpp"
#include "menus/main_menu.hpp"
#include "menus/mode_selected.hpp"
#include "menus/personalised_ads.hpp"
#include "menus/welcome_text.hpp"
#include "race/rules/race_modes.hpp"
#include "scenes/scenes.hpp"
#include "scenes/ui_builder.hpp"

namespace scenes {

namespace {
constexpr engine::Color kBackdrop{0.07f, 0.1f, 0.16f, 1};
constexpr engine::Color kCard{0.12f, 0.16f, 0.25f, 0.96f};
}  // namespace

// Both cards and the ads button report to components that hold plain pointers to the labels, field
// and panels made here. The two cards are left active and handed to MainMenu as infoContainer and
// infoCollected.
void buildNameEntry(engine::Engine& e) {
    placeAdManager(e);
    auto& canvas = ui::canvas(e, "Canvas");
    auto& back = ui::panel(e, canvas, "Backdrop", ui::kFill, kBackdrop);
    // The title and the card, one group in the middle of any window shape.
    ui::label(e, back, "Title", "<b>RACER</b>", {{0.5f, 0.5f}, {0, 230}, {680, 100}}, 72);

    // Made before the cards because the button handlers below capture it by reference; the menu
    // has to live as long as those buttons do.
    auto& menu = e.createObject("MainMenu").addComponent<MainMenu>();

    // The card is 300 high and centred 40 below the middle, so it spans -190 to 110. The title
    // above spans 180 to 280, which leaves a gap of 70.
    auto& entry = ui::panel(e, back, "NameEntry", {{0.5f, 0.5f}, {0, -40}, {640, 300}}, kCard);
    ui::label(e, entry, "Prompt", "Type your name", {{0.5f, 0.85f}, {0, 0}, {600, 60}}, 32);
    menu.nameCollector = &ui::inputField(e, entry, "NameField", "Your name", {{0.5f, 0.5f}, {0, 0}, {480, 64}});
    menu.nameCollector->focusOnEnable = true;
    auto& save = ui::button(e, entry, "SaveButton", "Save", {{0.5f, 0.15f}, {0, 0}, {240, 64}},
                            [&menu] { menu.CollectedInfo(); });
    ui::keyShortcut(save.gameObject(), "return");
    ui::keyShortcut(save.gameObject(), "enter");  // the keypad's

    // Same place and size as the entry card, so one can stand in for the other without the layout
    // moving. Change both rectangles together.
    auto& stored = ui::panel(e, back, "NameStored", {{0.5f, 0.5f}, {0, -40}, {640, 300}}, kCard);
    auto& greeting = stored.addComponent<WelcomeText>();
    greeting.menu = &menu;
    greeting.label = &ui::label(e, stored, "Welcome", "Welcome", {{0.5f, 0.85f}, {0, 0}, {600, 60}}, 32);
    menu.displayText = &ui::label(e, stored, "Name", "", {{0.5f, 0.55f}, {0, 0}, {600, 70}}, 44);
    auto& next =
        ui::button(e, stored, "NextButton", "Next", {{0.5f, 0.15f}, {0, 0}, {240, 64}}, [&menu] { menu.NextScene(); });
    ui::keyShortcut(next.gameObject(), "return");
    ui::keyShortcut(next.gameObject(), "enter");

    menu.infoContainer = &entry;
    menu.infoCollected = &stored;

    // The click handler starts empty because the toggle it needs is a component of the button's
    // own object, which has to exist first.
    auto& adsButton =
        ui::button(e, back, "PersonalisedAdsButton", "Personalised ads: on", {{0.5f, 0.1f}, {0, 0}, {560, 56}}, {});
    auto& adsToggle = adsButton.gameObject().addComponent<PersonalisedAdsToggle>();
    // Relies on ui::button naming its caption child "Text"; the result of find() is used
    // unchecked, so a rename there has to be made here too.
    adsToggle.caption = adsButton.transform().find("Text")->gameObject().getComponent<engine::ui::Text>();
    adsButton.onClick.addListener([&adsToggle] { adsToggle.Toggle(); });
}

void buildModeSelection(engine::Engine& e) {
    placeAdManager(e);
    auto& canvas = ui::canvas(e, "Canvas");
    auto& back = ui::panel(e, canvas, "Backdrop", ui::kFill, kBackdrop);
    ui::label(e, back, "Title", "<b>Choose a race</b>", {{0.5f, 1}, {0, -40}, {680, 100}}, 56);

    // The mode buttons, each with its line of detail below it, flow in rows between the title
    // and the quit button, or in a column on an upright window.
    auto& flow = back.addComponent<engine::ui::FlowLayout>();
    // A cell just holds its pair: the button, 120 high and centred 28 up, covers -32 to 88, and
    // the detail, 50 high and centred 63 down, covers -88 to -38. Together that is 176.
    flow.cellSize = {380, 176};
    flow.insetTop = 150;
    flow.insetBottom = 120;
    auto& modes = e.createObject("ModeSelected").addComponent<ModeSelected>();
    struct Mode {
        const race_modes::RaceMode& mode;
        const char* detail;
        void (ModeSelected::*load)();
    };
    // The order here is the order of the cells. The detail lines are typed by hand, so a change to
    // a race's laps or drivers has to be repeated in them.
    const Mode list[] = {
        {race_modes::kTimeChallenge, "Three laps against the clock", &ModeSelected::LoadTimeChallenge},
        {race_modes::kBestTimeAttack, "One lap against three drivers", &ModeSelected::LoadBestTimeChallenge},
        {race_modes::kGrandPrix, "Three laps against three drivers", &ModeSelected::LoadSecondBestTimeChallenge},
    };
    for (const Mode& m : list) {
        // Copied out of the row because the handler outlives `list`; capturing `m` by reference
        // would leave it dangling once this function returns.
        auto load = m.load;
        auto& button = ui::button(e, back, m.mode.menuButton, m.mode.title, {{0.5f, 0.5f}, {0, 0}, {360, 120}},
                                  [&modes, load] { (modes.*load)(); });
        auto& detail = ui::label(e, back, "Detail", m.detail, {{0.5f, 0.5f}, {0, 0}, {380, 50}}, 22);
        flow.cells.push_back({{button.getComponent<engine::ui::RectTransform>(), {0, 28}},
                              {detail.getComponent<engine::ui::RectTransform>(), {0, -63}}});
    }
    auto& quitButton = ui::button(e, back, "QuitButton", "Quit", {{0.5f, 0}, {0, 40}, {220, 60}},
                                  [&modes] { modes.QuitPanelActivator(); });
    ui::keyShortcut(quitButton.gameObject(), "escape");

    // Built on the canvas after the backdrop panel, so it is drawn over the whole screen of modes.
    const ui::Dialog quit = ui::dialog(e, canvas, "QuitPanel", "Quit the game?");
    ui::button(e, *quit.card, "YesButton", "Quit", {{0.5f, 0}, {-130, 40}, {220, 64}}, [&modes] { modes.Quit(); });
    auto& stay = ui::button(e, *quit.card, "NoButton", "Stay", {{0.5f, 0}, {130, 40}, {220, 64}},
                            [&modes] { modes.NotQuiting(); });
    // Escape also works the Quit button beneath, so the key that asks the question is the one that
    // answers it with Stay.
    ui::keyShortcut(stay.gameObject(), "escape");
    // The backdrop is the dialog's root. Switching only the card would leave the dimmed layer up,
    // still taking the pointer events.
    modes.quitPanel = quit.backdrop;
}

}  // namespace scenes
