#pragma once
// Sounds made at start-up, so the game ships no sound files. Every clip is mono at 44.1 kHz and
// the same on every run; the loops end where they begin, so they repeat without a click.
// Each clip is made once per process, at its first call (from any thread), and shared read-only:
// later calls, and every scene load, get the same clip. Its samples are worked out at their first
// read (a run without sound never reads them); makeSamplesNow() does it up front.

#include <memory>

#include "engine/audio/audio_source.hpp"

namespace engine::synth {

inline constexpr int kSampleRate = 44100;

// A short sine beep: the countdown's "3", "2", "1".
std::shared_ptr<const AudioClip> beep(float frequency = 880, float seconds = 0.18f);
// The start sound: a higher, longer tone.
std::shared_ptr<const AudioClip> startSignal();
// A one-second engine drone for a looping source; pitch 1 is a low idle, the car's controller
// raises it with speed.
std::shared_ptr<const AudioClip> engineTone();
// An eight-second background tune for a looping source.
std::shared_ptr<const AudioClip> raceMusic();
// A four-second fanfare for the finish.
std::shared_ptr<const AudioClip> finishMusic();
// Works out the samples of every clip above (the beep with its default pitch and length), so
// that a run with sound doesn't stop for it in a frame: about 30 ms.
void makeSamplesNow();

}  // namespace engine::synth
