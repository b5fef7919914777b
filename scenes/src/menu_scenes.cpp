// The name-entry screen (the build's first scene), mode selection and the settings screen.

#include "scenes/menu_scenes.hpp"

#include "engine/ui/modal.hpp"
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
constexpr engine::Color kRow{0.17f, 0.22f, 0.33f, 1};
}  // namespace

// Two cards of the same size sit in the same place: one takes the name, the other greets the
// player by it. MainMenu is handed both, as infoContainer and infoCollected, and the buttons do no
// more than call its methods.
void buildNameEntry(engine::Engine& e) {
    placeAdManager(e);
    auto& canvas = ui::canvas(e, "Canvas");
    auto& back = ui::panel(e, canvas, "Backdrop", ui::kFill, kBackdrop);
    // The title and the card, one group in the middle of any window shape.
    ui::label(e, back, "Title", "<b>RACER</b>", {{0.5f, 0.5f}, {0, 230}, {680, 100}}, 72);

    // Made before the cards because their button callbacks and the greeting keep a reference or
    // pointer to it. The callbacks refer to the component itself, not to a local of this function,
    // so the component has to last as long as the buttons.
    auto& menu = e.createObject("MainMenu").addComponent<MainMenu>();

    auto& entry = ui::panel(e, back, "NameEntry", {{0.5f, 0.5f}, {0, -40}, {640, 300}}, kCard);
    ui::label(e, entry, "Prompt", "Type your name", {{0.5f, 0.85f}, {0, 0}, {600, 60}}, 32);
    menu.nameCollector = &ui::inputField(e, entry, "NameField", "Your name", {{0.5f, 0.5f}, {0, 0}, {480, 64}});
    menu.nameCollector->focusOnEnable = true;
    auto& save = ui::button(e, entry, "SaveButton", "Save", {{0.5f, 0.15f}, {0, 0}, {240, 64}},
                            [&menu] { menu.CollectedInfo(); });
    ui::keyShortcut(save.gameObject(), "return");
    ui::keyShortcut(save.gameObject(), "enter");  // the keypad's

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
}

void buildModeSelection(engine::Engine& e) {
    placeAdManager(e);
    auto& canvas = ui::canvas(e, "Canvas");
    auto& back = ui::panel(e, canvas, "Backdrop", ui::kFill, kBackdrop);
    ui::label(e, back, "Title", "<b>Choose a race</b>", {{0.5f, 1}, {0, -40}, {680, 100}}, 56);

    // The mode buttons, each with its line of detail below it, flow in rows between the title
    // and the quit button, or in a column on an upright window.
    auto& flow = back.addComponent<engine::ui::FlowLayout>();
    // Each cell is exactly as high as its pair. The button, 120 high and raised 28, spans 88 to
    // -32 from the cell's centre; the detail, 50 high and lowered 63, spans -38 to -88. That is
    // 176 in all with a gap of 6, so change these numbers together.
    flow.cellSize = {380, 176};
    // The title ends 140 below the top (40 + 100) and the bottom buttons end 100 above the bottom
    // (40 + 60), so the insets leave 10 and 20 clear.
    flow.insetTop = 150;
    flow.insetBottom = 120;
    auto& modes = e.createObject("ModeSelected").addComponent<ModeSelected>();
    struct Mode {
        const race_modes::RaceMode& mode;
        const char* detail;
        void (ModeSelected::*load)();
    };
    // The order here is the order in which the cells are added. The loader names do not follow the
    // mode names, so check the pairing when editing: kGrandPrix goes with
    // LoadSecondBestTimeChallenge.
    const Mode list[] = {
        {race_modes::kTimeChallenge, "Three laps against the clock", &ModeSelected::LoadTimeChallenge},
        {race_modes::kBestTimeAttack, "One lap against three drivers", &ModeSelected::LoadBestTimeChallenge},
        {race_modes::kGrandPrix, "Three laps against three drivers", &ModeSelected::LoadSecondBestTimeChallenge},
    };
    for (const Mode& m : list) {
        // Copied out because the callback outlives this function. The list is a local array, and a
        // callback holding m by reference would read a dead entry when pressed.
        auto load = m.load;
        auto& button = ui::button(e, back, m.mode.menuButton, m.mode.title, {{0.5f, 0.5f}, {0, 0}, {360, 120}},
                                  [&modes, load] { (modes.*load)(); });
        auto& detail = ui::label(e, back, "Detail", m.detail, {{0.5f, 0.5f}, {0, 0}, {380, 50}}, 22);
        flow.cells.push_back({{button.getComponent<engine::ui::RectTransform>(), {0, 28}},
                              {detail.getComponent<engine::ui::RectTransform>(), {0, -63}}});
    }
    auto& quitButton = ui::button(e, back, "QuitButton", "Quit", {{0.5f, 0}, {130, 40}, {220, 60}},
                                  [&modes] { modes.QuitPanelActivator(); });
    // Escape is also bound to Stay in the quit panel and to Back in the settings, both built below
    // on the same canvas.
    ui::keyShortcut(quitButton.gameObject(), "escape");
    // Built before the Settings button, whose callback needs the returned reference.
    SettingsScreen& settings = buildSettingsScreen(e, canvas);
    ui::button(e, back, "SettingsButton", "Settings", {{0.5f, 0}, {-130, 40}, {220, 60}},
               [&settings] { settings.Open(); });

    const ui::Dialog quit = ui::dialog(e, canvas, "QuitPanel", "Quit the game?");
    ui::button(e, *quit.card, "YesButton", "Quit", {{0.5f, 0}, {-130, 40}, {220, 64}}, [&modes] { modes.Quit(); });
    auto& stay = ui::button(e, *quit.card, "NoButton", "Stay", {{0.5f, 0}, {130, 40}, {220, 64}},
                            [&modes] { modes.NotQuiting(); });
    ui::keyShortcut(stay.gameObject(), "escape");
    modes.quitPanel = quit.backdrop;
}

// The SettingsScreen component sits on an object of its own, apart from the page it is given as
// its panel. The caller supplies the canvas and gets the component back, to wire up whatever opens
// it.
SettingsScreen& buildSettingsScreen(engine::Engine& e, engine::GameObject& canvas) {
    auto& screen = e.createObject("SettingsScreen").addComponent<SettingsScreen>();
    auto& page = ui::panel(e, canvas, "SettingsPanel", ui::kFill, {0.02f, 0.03f, 0.06f, 0.96f});
    page.addComponent<engine::ui::Modal>();
    screen.panel = &page;
    // One column: the settings, then the controls; on an upright window a taller, narrower card.
    auto& card = ui::panel(e, page, "Card", {{0.5f, 0.5f}, {0, 0}, {920, 700}}, kCard);
    // The controls text below switches at the same 900. It is 880 wide for the 920 card and 640
    // for the 690 one, so with different limits the wide text could overrun the narrow card.
    ui::narrowPlace(card, {{0.5f, 0.5f}, {0, 0}, {690, 820}}, 900);
    ui::label(e, card, "Title", "<b>Settings</b>", {{0.5f, 1}, {0, -14}, {400, 60}}, 40);

    // A row: the setting's name, a step down, its value and a step up.
    struct Row {
        const char* name;
        const char* caption;
        engine::ui::Text* SettingsScreen::*value;
        void (SettingsScreen::*down)();
        void (SettingsScreen::*up)();
    };
    const Row rows[] = {
        {"Music", "Music", &SettingsScreen::musicValue, &SettingsScreen::MusicDown, &SettingsScreen::MusicUp},
        {"Effects", "Effects", &SettingsScreen::effectsValue, &SettingsScreen::EffectsDown, &SettingsScreen::EffectsUp},
        {"Graphics", "Graphics", &SettingsScreen::graphicsValue, &SettingsScreen::GraphicsDown,
         &SettingsScreen::GraphicsUp},
        {"Difficulty", "Difficulty", &SettingsScreen::difficultyValue, &SettingsScreen::DifficultyDown,
         &SettingsScreen::DifficultyUp},
    };
    // Rows are 56 high with a gap of 8, their tops at -84, -148, -212 and -276. The loop leaves
    // top at -340, where the two switches go, so an added row pushes down everything placed from
    // top.
    constexpr float kRowTop = -84, kRowPitch = 64;
    float top = kRowTop;
    for (const Row& r : rows) {
        auto& row = ui::panel(e, card, r.name, {{0.5f, 1}, {0, top}, {640, 56}}, kRow);
        // Across the 640 of a row: name 14 to 182, down 186 to 242, value 246 to 570, up 574 to
        // 630.
        ui::label(e, row, "Name", r.caption, {{0, 0.5f}, {14, 0}, {168, 48}}, 26, engine::TextAnchor::MiddleLeft);
        auto down = r.down, up = r.up;
        ui::button(e, row, "Down", "-", {{0, 0.5f}, {186, 0}, {56, 48}}, [&screen, down] { (screen.*down)(); });
        // The dot binds tighter than .*, so this takes r.value first and then stores the new label
        // in the screen field it points to.
        screen.*r.value = &ui::label(e, row, "Value", "", {{0, 0.5f}, {246, 0}, {324, 48}}, 24);
        ui::button(e, row, "Up", "+", {{0, 0.5f}, {574, 0}, {56, 48}}, [&screen, up] { (screen.*up)(); });
        top -= kRowPitch;
    }
    // Two switches side by side: personalised ads and the ghost car.
    auto& adsButton =
        ui::button(e, card, "PersonalisedAdsButton", "Personalised ads: on", {{0.5f, 1}, {-162, top}, {316, 56}}, {});
    // The button is made with an empty callback because the toggle lives on the button's own
    // object, which has to exist first; the listener is added once the toggle is there.
    auto& adsToggle = adsButton.gameObject().addComponent<PersonalisedAdsToggle>();
    // Relies on the button having a child named "Text" that carries the caption. The result is
    // used without a check, here and for the ghost switch.
    adsToggle.caption = adsButton.transform().find("Text")->gameObject().getComponent<engine::ui::Text>();
    adsToggle.caption->fontSize = 24;
    adsButton.onClick.addListener([&adsToggle] { adsToggle.Toggle(); });
    // Each switch is 316 wide and centred 162 from the middle, so the pair spans -320 to 320, the
    // width of a row, with 8 between them.
    auto& ghostButton = ui::button(e, card, "GhostButton", "Ghost car: on", {{0.5f, 1}, {162, top}, {316, 56}},
                                   [&screen] { screen.ToggleGhost(); });
    screen.ghostCaption = ghostButton.transform().find("Text")->gameObject().getComponent<engine::ui::Text>();
    screen.ghostCaption->fontSize = 24;

    // With four rows top becomes -412 and the controls text starts at -452. On the wide card it
    // ends at -622, just above the Back button's top at -628; on the narrow one it ends at -712
    // against -748. Another row of 64 would run into the button on both.
    top -= kRowPitch + 8;
    ui::label(e, card, "ControlsTitle", "<b>Controls</b>", {{0.5f, 1}, {0, top}, {300, 36}}, 28);
    auto& controls = ui::label(e, card, "Controls",
                               "<b>Keyboard:</b> arrows or W A S D steer, throttle and brake; hold R to reverse; "
                               "C changes the view; Escape pauses; F11 full screen; F3 the frame rate; \\ the "
                               "log console.\n"
                               "<b>Game controller:</b> the stick or the d-pad steers; the right trigger is the "
                               "throttle, the left the brake.\n"
                               "<b>Touch:</b> the left and right buttons steer, Go and Brake drive; hold the "
                               "reverse button above them to reverse; View changes the view; II pauses.",
                               {{0.5f, 1}, {0, top - 40}, {880, 170}}, 22, engine::TextAnchor::UpperLeft);
    ui::narrowPlace(controls.gameObject(), {{0.5f, 1}, {0, top - 40}, {640, 260}}, 900);

    auto& backButton =
        ui::button(e, card, "BackButton", "Back", {{0.5f, 0}, {0, 16}, {240, 56}}, [&screen] { screen.Close(); });
    ui::keyShortcut(backButton.gameObject(), "escape");
    return screen;
}

}  // namespace scenes
