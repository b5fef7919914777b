/*
 * Checks the path of a sound from its samples to the output buffer. Playing AudioSources sit in an
 * engine, and AudioMixer::mix reads them at their pitch, volume and bus volume, adds them up into
 * interleaved left and right samples and moves their cursors on. Further tests cover the stored
 * bus volumes and the synth's clips, which are shared within the process. The last ones start
 * several threads at once to show that samples and clips are made a single time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/audio/audio_volumes.hpp"
#include "engine/audio/mixer.hpp"
#include "engine/audio/synth.hpp"
#include "engine/core/engine.hpp"

namespace {

std::shared_ptr<const engine::AudioClip> ramp(int samples, int rate) {
    std::vector<float> values;
    for (int i = 0; i < samples; ++i) values.push_back(static_cast<float>(i) / 100.0f);
    return std::make_shared<const engine::AudioClip>("ramp", rate, std::move(values));
}

// The source is already playing when it is returned; tests change its pitch, volume, loop or bus
// afterwards, before the first mix reads them.
engine::AudioSource& addSource(engine::Engine& e, std::shared_ptr<const engine::AudioClip> clip) {
    auto& s = e.createObject("sound").addComponent<engine::AudioSource>();
    s.clip = std::move(clip);
    s.play();
    return s;
}

// The clip and the mixer run at the same rate, so one output frame takes exactly one sample and
// the cursor ends at 200. A 441 Hz wave at 44100 Hz repeats after 100 samples, so the 200 frames
// hold two full waves.
TEST(AudioMixer, MixesASynthesisedClipIntoBothChannels) {
    engine::Engine e;
    auto& source = addSource(e, engine::synth::beep(441, 0.1f));
    engine::AudioMixer mixer(44100);
    std::vector<float> out(2 * 200);
    mixer.mix(e, out);
    float peak = 0;
    for (size_t f = 0; f < 200; ++f) {
        EXPECT_EQ(out[f * 2], out[f * 2 + 1]);
        EXPECT_FLOAT_EQ(out[f * 2], source.clip->samples()[f]);
        peak = std::max(peak, std::fabs(out[f * 2]));
    }
    // Without this a silent clip would pass, as the loop above compares the output with nothing
    // but the clip's own samples.
    EXPECT_GT(peak, 0.3f);
    EXPECT_DOUBLE_EQ(source.cursor, 200);
}

TEST(AudioMixer, PitchChangesTheReadSpeedWithInterpolation) {
    engine::Engine e;
    auto& source = addSource(e, ramp(1000, 22050));
    source.pitch = 1.5f;
    source.volume = 0.5f;
    engine::AudioMixer mixer(44100);
    std::vector<float> out(2 * 4);
    mixer.mix(e, out);
    // 22.05 kHz read at 44.1 kHz with pitch 1.5: 0.75 source samples per frame.
    EXPECT_FLOAT_EQ(out[2], 0.5f * 0.0075f);
    // Index 6 is the left channel of frame 3, read at 3 * 0.75 = 2.25: a quarter of the way from
    // 0.02 to 0.03, then halved by the volume. The fourth frame moves the cursor on to 3.
    EXPECT_FLOAT_EQ(out[6], 0.5f * 0.0225f);
    EXPECT_DOUBLE_EQ(source.cursor, 3.0);
}

TEST(AudioMixer, AClipWithoutLoopStopsAtItsEndALoopWraps) {
    engine::Engine e;
    auto& once = addSource(e, ramp(10, 44100));
    auto& looped = addSource(e, ramp(10, 44100));
    looped.loop = true;
    engine::AudioMixer mixer(44100);
    std::vector<float> out(2 * 25);
    mixer.mix(e, out);
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(looped.isPlaying());
    // 25 frames over 10 samples are two whole passes and 5 samples more; the cursor wraps instead
    // of growing to 25.
    EXPECT_DOUBLE_EQ(looped.cursor, 5);
    EXPECT_FLOAT_EQ(out[2 * 12], 0.02f);  // only the loop is left, two samples into its second pass
}

TEST(AudioMixer, SilentSourcesAddNothingAndTheSumIsLimited) {
    engine::Engine e;
    auto loud = std::make_shared<const engine::AudioClip>("loud", 44100, std::vector<float>(100, 0.8f));
    auto& a = addSource(e, loud);
    addSource(e, loud);
    auto& off = addSource(e, loud);
    off.gameObject().setActive(false);
    engine::AudioMixer mixer;
    std::vector<float> out(2 * 10);
    mixer.mix(e, out);
    // The two active sources add up to 1.6, which is limited to 1. The limit would also hide a
    // sound from the inactive third source; the second mix, with one source left, would show it.
    // That mix reuses the buffer and gets 0.8, so mix replaces old contents rather than adding to
    // them.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    a.setEnabled(false);
    mixer.mix(e, out);
    EXPECT_FLOAT_EQ(out[0], 0.8f);
}

// The effect source sets no bus and is expected to follow the Effects volume, which makes that the
// default. The clip has one constant value, so the result does not depend on how far earlier cases
// have moved the cursors, as long as the 100 samples last.
TEST(AudioVolumes, EachSourceIsMixedAtItsBussVolume) {
    engine::Engine e;
    auto level = std::make_shared<const engine::AudioClip>("level", 44100, std::vector<float>(100, 0.5f));
    auto& music = addSource(e, level);
    music.bus = engine::AudioBus::Music;
    auto& effect = addSource(e, level);
    effect.volume = 0.5f;
    auto& volumes = e.extension<engine::AudioVolumes>();
    EXPECT_FLOAT_EQ(volumes.volume(engine::AudioBus::Music), 1);
    EXPECT_FLOAT_EQ(volumes.volume(engine::AudioBus::Effects), 1);
    struct Case {
        float music, effects;
        float heard;  // music 0.5 at its bus's volume, plus the effect 0.25 at its
    };
    // The second case gives 0.5 * 0.4 + 0.25 = 0.45. In the last one -1 is held at 0 and 3 at 1,
    // which leaves the effect's 0.25 alone.
    const Case cases[] = {{1, 1, 0.75f}, {0.4f, 1, 0.45f}, {1, 0.2f, 0.55f}, {0, 0, 0}, {-1, 3, 0.25f}};
    engine::AudioMixer mixer;
    std::vector<float> out(2 * 4);
    for (const Case& c : cases) {
        volumes.setVolume(engine::AudioBus::Music, c.music);
        volumes.setVolume(engine::AudioBus::Effects, c.effects);
        mixer.mix(e, out);
        EXPECT_FLOAT_EQ(out[2], c.heard) << c.music << " " << c.effects;
    }
}

TEST(AudioVolumes, AreStoredAndReadBackAtTheNextStart) {
    engine::Engine e;
    e.extension<engine::AudioVolumes>().setVolume(engine::AudioBus::Music, 0.3f);
    EXPECT_FLOAT_EQ(e.prefs().getFloat(engine::kMusicVolumeKey), 0.3f);
    EXPECT_FALSE(e.prefs().hasKey(engine::kEffectsVolumeKey));

    engine::Engine next;  // a new run on a store holding these values
    // The values go into the store before the extension is first asked for, so that it finds them
    // when it starts.
    next.prefs().setFloat(engine::kMusicVolumeKey, 0.3f);
    next.prefs().setFloat(engine::kEffectsVolumeKey, 7);  // out of range: at the nearer end
    const auto& volumes = next.extension<engine::AudioVolumes>();
    EXPECT_FLOAT_EQ(volumes.volume(engine::AudioBus::Music), 0.3f);
    EXPECT_FLOAT_EQ(volumes.volume(engine::AudioBus::Effects), 1);
}

TEST(Synth, ClipsAreRepeatableAndLoopsJoinSmoothly) {
    const auto a = engine::synth::engineTone();
    const auto b = engine::synth::engineTone();
    EXPECT_EQ(a->samples(), b->samples());
    EXPECT_EQ(a->sampleRate(), engine::synth::kSampleRate);
    // The sample after the last is the first again: the step across the seam is like any other.
    const auto& s = a->samples();
    // Carries the last step on by one sample and expects to land near the first. A larger gap
    // would be heard as a click at each turn of the loop.
    EXPECT_NEAR(s.back() + (s.back() - s[s.size() - 2]), s.front(), 0.02f);
    for (const auto& clip : {engine::synth::beep(), engine::synth::startSignal(), engine::synth::raceMusic(),
                             engine::synth::finishMusic()}) {
        float peak = 0;
        for (float v : clip->samples()) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05f) << clip->name();
        EXPECT_LE(peak, 1.0f) << clip->name();
        EXPECT_NEAR(clip->samples().front(), 0, 0.01f) << clip->name();
    }
    // The division gives 8 only if the sample count is a whole 8 seconds' worth, so a loop that is
    // one sample short fails.
    EXPECT_DOUBLE_EQ(static_cast<double>(engine::synth::raceMusic()->samples().size()) / engine::synth::kSampleRate,
                     8.0);
}

// Compares shared pointers, so equal samples in two separate clips would not be enough.
TEST(Synth, EachClipIsMadeOncePerProcessAndShared) {
    EXPECT_EQ(engine::synth::raceMusic(), engine::synth::raceMusic());
    EXPECT_EQ(engine::synth::finishMusic(), engine::synth::finishMusic());
    EXPECT_EQ(engine::synth::engineTone(), engine::synth::engineTone());
    EXPECT_EQ(engine::synth::startSignal(), engine::synth::startSignal());
    EXPECT_EQ(engine::synth::beep(), engine::synth::beep());
    // Beeps of another pitch or length are clips of their own.
    const auto low = engine::synth::beep(440, 0.18f);
    EXPECT_NE(low, engine::synth::beep());
    EXPECT_NE(engine::synth::beep(880, 0.3f), engine::synth::beep());
    EXPECT_EQ(low, engine::synth::beep(440, 0.18f));
    EXPECT_NE(low->samples(), engine::synth::beep()->samples());
}

// Neither building the clip nor asking for its name runs the maker; the first samples() call does.
// Four threads then race for that first call. The counter is atomic so that it would count a wrong
// second run correctly, and a thread writes just its own slot of sizes, which is read after the
// joins.
TEST(AudioClip, SamplesAreMadeOnceAtTheFirstReadEvenFromSeveralThreads) {
    std::atomic<int> made = 0;
    const engine::AudioClip clip("made", 44100, [&made] {
        ++made;
        return std::vector<float>(1000, 0.25f);
    });
    EXPECT_EQ(clip.name(), "made");
    EXPECT_EQ(made, 0);
    std::vector<std::thread> threads;
    std::vector<size_t> sizes(4);
    for (size_t i = 0; i < sizes.size(); ++i) threads.emplace_back([&, i] { sizes[i] = clip.samples().size(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(made, 1);
    for (size_t n : sizes) EXPECT_EQ(n, 1000u);
    EXPECT_FLOAT_EQ(clip.samples()[999], 0.25f);
}

// No other test here asks for this pitch and length, so the threads compete to make a new clip
// instead of finding one ready.
TEST(Synth, ThreadsAskingAtOnceGetTheSameClip) {
    std::vector<std::shared_ptr<const engine::AudioClip>> got(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] { got[i] = engine::synth::beep(523.25f, 0.05f); });
    for (auto& t : threads) t.join();
    for (const auto& clip : got) EXPECT_EQ(clip, got.front());
}

}  // namespace
