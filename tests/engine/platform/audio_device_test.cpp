// The sound output on SDL's dummy driver (no sound card needed): it mixes while game time runs
// and holds every source where it is while the time scale is 0.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/platform/audio_device.hpp"

namespace {

TEST(AudioDevice, APausedGameHoldsItsSoundAndResumesWhereItStood) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::Engine e;
    auto& source = e.createObject("Music").addComponent<engine::AudioSource>();
    source.clip = std::make_shared<engine::AudioClip>("tone", 44100, std::vector<float>(44100 * 4, 0.25f));
    source.play();
    engine::platform::AudioDevice audio(e.log());
    constexpr float kFrame = 1.0f / 60;

    audio.update(e, kFrame);
    const double playing = source.cursor;
    EXPECT_GT(playing, 0);
    EXPECT_FALSE(audio.paused());

    e.time().timeScale = 0;
    for (int i = 0; i < 30; ++i) audio.update(e, kFrame);
    EXPECT_TRUE(audio.paused());
    EXPECT_EQ(source.cursor, playing) << "nothing moves on while the game is paused";
    EXPECT_TRUE(source.isPlaying());

    e.time().timeScale = 1;
    audio.update(e, kFrame);
    EXPECT_FALSE(audio.paused());
    EXPECT_GT(source.cursor, playing);
}

}  // namespace
