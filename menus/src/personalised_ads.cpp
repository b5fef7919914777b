/*
 * Keeps the choice in the preference store alone: the client and the caption both take it from
 * there.
 */
#include "menus/personalised_ads.hpp"

#include "engine/core/engine.hpp"
#include "engine/nativeads/native_ads.hpp"

bool personalisedAdsChosen(const engine::Prefs& prefs) {
    return !prefs.hasKey(kPersonalisedAdsKey) || prefs.getInt(kPersonalisedAdsKey) != 0;
}

void applyPersonalisedAds(engine::Engine& engine) {
    engine::nativeads::client(engine).setPersonalisedAds(personalisedAdsChosen(engine.prefs()));
}

void PersonalisedAdsToggle::start() { show(); }

void PersonalisedAdsToggle::Toggle() {
    // With nothing stored the choice counts as on, so the first press stores 0 and the next stores
    // 1. The store is written first because the two calls below read it back.
    engine().prefs().setInt(kPersonalisedAdsKey, personalisedAdsChosen(engine().prefs()) ? 0 : 1);
    applyPersonalisedAds(engine());
    show();
}

void PersonalisedAdsToggle::show() {
    if (!caption) return;
    // Read from the client, so it must follow applyPersonalisedAds.
    const bool chosen = personalisedAdsChosen(engine().prefs());
    // The game's own limit (an option for this run) holds whatever the player chooses.
    const bool limited = engine::nativeads::client(engine()).privacy().limitAdTracking;
    std::string text = chosen ? "Personalised ads: on" : "Personalised ads: off";
    if (chosen && limited) text += " (limited for this run)";
    caption->setText(std::move(text));
}
