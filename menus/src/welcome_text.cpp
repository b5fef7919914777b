/*
 * Picks the greeting from loadSavedFieldInfo; shown_ starts at -1, so the first complete update
 * writes it.
 */
#include "menus/welcome_text.hpp"

void WelcomeText::update() {
    if (!menu || !label) return;
    const int returning = menu->loadSavedFieldInfo.empty() ? 0 : 1;
    if (returning == shown_) return;
    shown_ = returning;
    label->setText(returning ? "Welcome back" : "Welcome");
}
