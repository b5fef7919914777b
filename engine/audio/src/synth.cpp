/*
 * Builds each clip from sine waves, as a name and a function that computes the samples later. The
 * public functions hold their clips in static storage, which is what makes repeated calls return
 * the same one. Notes are added into a silent buffer of fixed length, so they can overlap into
 * chords.
 */
#include "engine/audio/synth.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace engine::synth {

namespace {

constexpr double kTau = 6.283185307179586;

using Samples = std::vector<float>;

// Rounds to the nearest sample: 0.18 s gives 7938.
Samples silence(double seconds) { return Samples(static_cast<size_t>(std::lround(seconds * kSampleRate)), 0.0f); }

// Note 69 is 440 Hz and 12 steps double the frequency, so note 57 is 220 Hz.
double noteFrequency(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

// Attack and release ramps, so notes start and end without a click.
double envelope(double t, double length, double attack, double release) {
    // The attack is tested first, so a sound shorter than both ramps still starts from zero. With
    // length 0.22 and release 0.05, t = 0.195 gives 0.5.
    if (t < attack) return t / attack;
    if (t > length - release) return std::max(0.0, (length - t) / release);
    return 1.0;
}

// Adds a note of a soft square-ish timbre (odd harmonics) starting at `start` seconds.
void addNote(Samples& samples, int midiNote, double start, double length, double amplitude) {
    const double f = noteFrequency(midiNote);
    const auto first = static_cast<size_t>(start * kSampleRate);
    const auto count = static_cast<size_t>(length * kSampleRate);
    // A note that would run past the buffer is cut off at its end.
    for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double phase = kTau * f * t;
        const double wave = std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
        samples[first + i] += static_cast<float>(amplitude * wave * envelope(t, length, 0.005, 0.05));
    }
}

Samples tone(double frequency, double seconds, double amplitude) {
    Samples samples = silence(seconds);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        samples[i] = static_cast<float>(amplitude * std::sin(kTau * frequency * t) * envelope(t, seconds, 0.005, 0.04));
    }
    return samples;
}

// No envelope is applied: fading the ends would be heard as a dip at every repeat of the loop.
Samples engineSamples() {
    // 70 Hz and its 10 Hz rumble both fit whole periods into the one-second loop.
    Samples samples = silence(1.0);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double phase = kTau * 70.0 * t;
        double wave = 0;
        // Harmonics are whole multiples of 70 Hz, so they fit the loop too.
        for (int h = 1; h <= 6; ++h) wave += std::sin(h * phase) / h;
        // Swings the loudness between 0.6 and 1.0.
        const double rumble = 0.8 + 0.2 * std::sin(kTau * 10.0 * t);
        samples[i] = static_cast<float>(0.22 * wave * rumble);
    }
    return samples;
}

Samples musicSamples() {
    // Four chords of two seconds, an arpeggio in eighths over a bass note.
    Samples samples = silence(8.0);
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    for (int c = 0; c < 4; ++c) {
        const double bar = c * 2.0;
        // The bass is the chord's first note an octave down, held for the whole two seconds.
        addNote(samples, chords[c][0] - 12, bar, 2.0, 0.10);
        for (int step = 0; step < 8; ++step) {
            // Cycles through the chord and goes up an octave halfway: the first chord gives 57,
            // 60, 64, 57, 72, 76, 69, 72.
            const int note = chords[c][step % 3] + (step >= 4 ? 12 : 0);
            // A note of 0.22 s in a 0.25 s slot leaves a short gap before the next.
            addNote(samples, note, bar + step * 0.25, 0.22, 0.07);
        }
    }
    return samples;
}

Samples finishSamples() {
    Samples samples = silence(4.0);
    const int melody[] = {60, 64, 67, 72, 67, 72, 76, 79};
    for (int i = 0; i < 8; ++i) addNote(samples, melody[i], i * 0.25, 0.24, 0.12);
    // The eight melody notes fill the first two seconds; this closing chord then sounds until 3.9
    // s, leaving a short silence.
    addNote(samples, 72, 2.0, 1.9, 0.10);
    addNote(samples, 76, 2.0, 1.9, 0.08);
    addNote(samples, 79, 2.0, 1.9, 0.08);
    return samples;
}

// Passing a function instead of a vector selects the constructor that defers the work to the first
// samples() call.
std::shared_ptr<const AudioClip> lazyClip(std::string name, std::function<Samples()> make) {
    return std::make_shared<const AudioClip>(std::move(name), kSampleRate, std::move(make));
}

}  // namespace

std::shared_ptr<const AudioClip> beep(float frequency, float seconds) {
    // Few distinct beeps are ever asked for; they are told apart by their exact bits.
    struct Made {
        std::uint32_t frequency, seconds;
        std::shared_ptr<const AudioClip> clip;
    };
    static std::mutex lock;
    static std::vector<Made> made;
    const auto f = std::bit_cast<std::uint32_t>(frequency);
    const auto s = std::bit_cast<std::uint32_t>(seconds);
    // Search and insertion share one lock, so two threads asking for the same beep can't each add
    // a clip. The samples are not computed under it.
    std::lock_guard guard(lock);
    for (const Made& m : made)
        if (m.frequency == f && m.seconds == s) return m.clip;
    // Entries are never removed, so each distinct pair keeps its clip until the process ends.
    made.push_back({f, s, lazyClip("beep", [frequency, seconds] { return tone(frequency, seconds, 0.5); })});
    return made.back().clip;
}

std::shared_ptr<const AudioClip> startSignal() {
    // A local static is initialised once even when threads call together, so no mutex is needed
    // here.
    static const auto clip = lazyClip("start", [] { return tone(1318.5, 0.6, 0.5); });
    return clip;
}

std::shared_ptr<const AudioClip> engineTone() {
    static const auto clip = lazyClip("engine", engineSamples);
    return clip;
}

std::shared_ptr<const AudioClip> raceMusic() {
    static const auto clip = lazyClip("music", musicSamples);
    return clip;
}

std::shared_ptr<const AudioClip> finishMusic() {
    static const auto clip = lazyClip("finish", finishSamples);
    return clip;
}

void makeSamplesNow() {
    // Clips whose samples already exist return at once, so calling this again costs little.
    for (const auto& clip : {beep(), startSignal(), engineTone(), raceMusic(), finishMusic()})
        static_cast<void>(clip->samples());
}

}  // namespace engine::synth
