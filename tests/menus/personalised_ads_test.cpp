// The settings screen's choice of personalised ads: on until the player turns it off, kept in the
// preference store, handed to the native-ads client at once and at the next start.

#include "menus/personalised_ads.hpp"
#include "engine/nativeads/native_ads.hpp"
#include "racetest/race_scene_driver.hpp"
#include "settings_scene_test.hpp"

namespace {

const std::string kToggle = "Canvas/SettingsPanel/Card/PersonalisedAdsButton";

class PersonalisedAds : public SettingsSceneTest {
protected:
    engine::nativeads::Client& client() { return engine::nativeads::client(e()); }
};

TEST_F(PersonalisedAds, TheChoiceIsOnUntilTurnedOffAndAppliesAtOnce) {
    openSettings();
    EXPECT_TRUE(personalisedAdsChosen(e().prefs()));
    EXPECT_EQ(text(kToggle + "/Text"), "Personalised ads: on");
    EXPECT_TRUE(client().personalisedAds());

    click(kToggle);
    EXPECT_EQ(e().prefs().getInt(kPersonalisedAdsKey), 0);
    EXPECT_TRUE(e().prefs().hasKey(kPersonalisedAdsKey));
    EXPECT_FALSE(client().personalisedAds());
    EXPECT_EQ(text(kToggle + "/Text"), "Personalised ads: off");

    click(kToggle);
    EXPECT_EQ(e().prefs().getInt(kPersonalisedAdsKey), 1);
    EXPECT_TRUE(client().personalisedAds());
    EXPECT_EQ(text(kToggle + "/Text"), "Personalised ads: on");
}

TEST_F(PersonalisedAds, TheStoredChoiceHoldsAtTheNextStart) {
    openSettings();
    click(kToggle);
    startEngine();                            // the next run of the program
    EXPECT_TRUE(client().personalisedAds());  // nothing applied yet: the client starts on
    applyPersonalisedAds(e());
    EXPECT_FALSE(client().personalisedAds());
    openSettings();
    EXPECT_EQ(text(kToggle + "/Text"), "Personalised ads: off");
}

TEST_F(PersonalisedAds, TheGamesOwnLimitIsShownWhileThePlayerChoosesOn) {
    engine::nativeads::Privacy limited;
    limited.limitAdTracking = true;
    ASSERT_EQ(client().setPrivacy(limited), "");
    openSettings();
    EXPECT_EQ(text(kToggle + "/Text"), "Personalised ads: on (limited for this run)");
    click(kToggle);
    EXPECT_EQ(text(kToggle + "/Text"), "Personalised ads: off");
}

}  // namespace
