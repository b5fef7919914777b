#pragma once
// The log page's component, on the page's object (which survives scene loads): it holds the
// page's user-interface parts, renders GameLog's entries every physics step, lays the page out
// every 12th step that is not skipped, and offers the operations of the page's buttons.

#include "engine/core/game_object.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"

class GameLog_Core : public engine::BehaviourOf<GameLog_Core> {
public:
    engine::ui::Text* Txt_Title = nullptr;
    // Template of the text blocks (a label, its height fitted to its text, and a rectangle
    // anchored at the content's top), and block 0 itself.
    engine::GameObject* TextOBJ = nullptr;
    // The newest block's label; set by GameLog.
    engine::ui::Text* MainLogs = nullptr;
    engine::ui::Text* logCount = nullptr;
    // The scroll view's content; the blocks are its children.
    engine::ui::RectTransform* Content = nullptr;

private:
    int a = 0;

public:
    // Physics steps still to skip.
    inline static int wait = 0;
    // Search page: the entry number in hexadecimal, the text to find, the result.
    engine::ui::InputField* page2Input = nullptr;
    engine::ui::InputField* String2Find_Input = nullptr;
    engine::ui::Text* page2Text = nullptr;

private:
    int i = 0;
    bool b = false;

public:
    engine::GameObject* Page2 = nullptr;

    // Marks the object to survive scene loads and resets the page (GameLog.INIT); the scene's
    // references are set.
    void awake() override;
    // Renders pending entries; maintenance on every 12th step that is not skipped.
    void fixedUpdate() override;

    // Shows the bytes of the entry whose number page2Input holds, or "Not Found". Text that is
    // not a hexadecimal 32-bit number throws std::invalid_argument and changes nothing.
    void GETBytes();
    // Lists the numbers of the entries that contain String2Find_Input's text.
    void FindString();
    // Destroys every block but block 0 and empties the page.
    void CLS();
    // Shows or hides the search page.
    void open_InputPage();

    // wait at program start, for tests.
    static void resetClassState() { wait = 0; }
};
