/*
 * Keeps a volume per audio bus within 0 to 1: stored preferences are read at construction, and
 * each later change goes to memory and to the preferences together.
 */
#include "engine/audio/audio_volumes.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"

namespace engine {

namespace {

const char* keyOf(AudioBus bus) { return bus == AudioBus::Music ? kMusicVolumeKey : kEffectsVolumeKey; }

}  // namespace

AudioVolumes::AudioVolumes(Engine& engine) : engine_(engine) {
    // A bus with no stored key keeps its initial volume.
    for (AudioBus bus : {AudioBus::Effects, AudioBus::Music})
        if (engine.prefs().hasKey(keyOf(bus)))
            volumes_[index(bus)] = std::clamp(engine.prefs().getFloat(keyOf(bus)), 0.0f, 1.0f);
}

void AudioVolumes::setVolume(AudioBus bus, float volume) {
    volumes_[index(bus)] = std::clamp(volume, 0.0f, 1.0f);
    engine_.prefs().setFloat(keyOf(bus), volumes_[index(bus)]);
}

}  // namespace engine
