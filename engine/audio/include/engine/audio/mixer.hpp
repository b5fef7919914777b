#pragma once
// Software mixing of the playing audio sources into interleaved stereo float frames. Runs on the
// main thread; the audio device queues what it produces.

#include <span>
#include <vector>

#include "engine/audio/audio_source.hpp"

namespace engine {

class AudioMixer {
public:
    explicit AudioMixer(int sampleRate = 44100) : sampleRate_(sampleRate) {}
    int sampleRate() const { return sampleRate_; }

    // Fills `out` (stereo frames: left, right, left, ...) with every playing source on the
    // engine's active objects, each at its bus's volume (AudioVolumes), moving their read heads
    // on. A source that runs off the end of a clip without `loop` stops. The sum is limited to
    // -1..1.
    void mix(Engine& engine, std::span<float> out);
    // Adds one source into `out` at `gain`, as mix() does for each (silent sources add nothing).
    void mixSource(AudioSource& source, std::span<float> out, float gain) const;

    float masterVolume = 1;

private:
    void collect(Transform& t);
    int sampleRate_;
    std::vector<AudioSource*> sources_;
};

}  // namespace engine
