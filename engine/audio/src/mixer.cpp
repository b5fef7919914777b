/*
 * Sums the playing sources of active scene objects into one interleaved stereo buffer. Each mix
 * gathers the sources afresh from the roots, adds each one's resampled signal equally to both
 * channels, and clamps only the finished sum. The playback position is kept in the source, so the
 * next mix continues from there.
 */
#include "engine/audio/mixer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_volumes.hpp"
#include "engine/core/engine.hpp"

namespace engine {

void AudioMixer::collect(Transform& t) {
    GameObject& object = t.gameObject();
    if (!object.activeInHierarchy()) return;
    for (const auto& c : object.components())
        if (auto* s = dynamic_cast<AudioSource*>(c.get()); s && s->isActiveAndEnabled() && s->isPlaying())
            sources_.push_back(s);
    for (Transform* child : t.children()) collect(*child);
}

void AudioMixer::mix(Engine& engine, std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    sources_.clear();
    for (Transform* root : engine.roots()) collect(*root);
    const AudioVolumes& volumes = engine.extension<AudioVolumes>();
    for (AudioSource* s : sources_) mixSource(*s, out, masterVolume * volumes.volume(s->bus));
    for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
}

void AudioMixer::mixSource(AudioSource& source, std::span<float> out, float gain) const {
    if (!source.isPlaying() || !source.clip || source.clip->samples().empty()) return;
    const AudioClip& clip = *source.clip;
    const auto& samples = clip.samples();
    const double length = static_cast<double>(samples.size());
    // Clip samples to advance per output frame: a 22050 Hz clip at pitch 1 in a 44100 Hz mix steps
    // by 0.5.
    const double step = static_cast<double>(source.pitch) * clip.sampleRate() / sampleRate_;
    const float volume = source.volume * gain;
    double cursor = source.cursor;
    const size_t frames = out.size() / 2;
    for (size_t f = 0; f < frames; ++f) {
        if (cursor < 0 || cursor >= length) {
            if (!source.loop) {
                source.stop();
                break;
            }
            // fmod keeps the overshoot, so looping doesn't drift: with length 100, cursor 100.5
            // becomes 0.5, and -0.5 under negative pitch becomes 99.5.
            cursor = std::fmod(cursor, length);
            if (cursor < 0) cursor += length;
        }
        const auto i0 = static_cast<size_t>(cursor);
        // The last sample blends into the first when looping, otherwise into itself, so the index
        // stays in range.
        const size_t i1 = i0 + 1 < samples.size() ? i0 + 1 : (source.loop ? 0 : i0);
        const auto frac = static_cast<float>(cursor - static_cast<double>(i0));
        const float v = (samples[i0] + (samples[i1] - samples[i0]) * frac) * volume;
        out[f * 2] += v;
        out[f * 2 + 1] += v;
        cursor += step;
    }
    if (source.loop && (cursor < 0 || cursor >= length)) {
        cursor = std::fmod(cursor, length);
        if (cursor < 0) cursor += length;
    }
    source.cursor = cursor;
}

}  // namespace engine
