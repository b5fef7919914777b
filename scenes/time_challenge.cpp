/*
 * Builds the objects of a timed race: a canvas with the count-down label, the lap clock and the
 * results panel, then the sounds, the start objects and the count-down itself. Each object is made
 * before the component that points at it, so the clock and the count-down receive only addresses
 * of objects that already exist.
 */
#include "engine/audio/audio_source.hpp"
#include "engine/ui/text.hpp"
#include "race/rules/count_down.hpp"
#include "race/rules/lap_time_manager.hpp"
#include "scenes/scenes.hpp"

namespace scenes {

namespace {

engine::GameObject& label(engine::Engine& e, const char* name, engine::GameObject& parent, std::string text = {}) {
    auto& obj = e.createObject(name, &parent);
    obj.addComponent<engine::ui::Text>().setText(std::move(text));
    return obj;
}

engine::AudioSource& sound(engine::Engine& e, const char* name, engine::GameObject& parent) {
    return e.createObject(name, &parent).addComponent<engine::AudioSource>();
}

}  // namespace

void buildTimeChallenge(engine::Engine& e) {
    placeAdManager(e);
    auto& canvas = e.createObject("Canvas");
    auto& countDownLabel = label(e, "CountDown", canvas);
    countDownLabel.setActive(false);

    auto& lapTimer = e.createObject("LapTimer", &canvas);
    // The separators belong to the starting texts, so the three labels taken in order read 00"00.0
    // until something writes to them.
    auto& minutes = label(e, "Minutes", lapTimer, "00\"");
    auto& seconds = label(e, "Seconds", lapTimer, "00.");
    auto& millis = label(e, "Millis", lapTimer, "0");
    auto& resultsPanel = e.createObject("RaceEndedPanel", &canvas);
    resultsPanel.setActive(false);

    auto& clock = lapTimer.addComponent<LapTimeManager>();
    clock.MinuteBox = &minutes;
    clock.SecondBox = &seconds;
    clock.MilliBox = &millis;
    clock.raceEndedPanel = &resultsPanel;

    auto& audio = e.createObject("Audio");
    auto& getReady = sound(e, "GetReady", audio);
    auto& go = sound(e, "Go", audio);
    auto& music = sound(e, "Music", audio);
    // Only the music repeats; the two cues keep the source's default.
    music.loop = true;

    auto& startObjects = e.createObject("StartObjects");
    auto& playerStart = e.createObject("PlayerStart", &startObjects);
    auto& aiStart = e.createObject("AIStart", &startObjects);

    auto& countDown = e.createObject("RaceStart").addComponent<CountDown>();
    countDown.countDown = &countDownLabel;
    countDown.GetReady = &getReady;
    countDown.GoAudio = &go;
    countDown.LapTimer = &lapTimer;
    // Both start objects go into one list, the player's first.
    countDown.CarControls = {&playerStart, &aiStart};
    countDown.musicBackground = &music;
}

}  // namespace scenes
