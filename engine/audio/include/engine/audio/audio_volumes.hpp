#pragma once
// The player's volume of each bus, music and sound effects, an engine extension: the mixer scales
// every source by its bus's volume, so a change is heard from the next mix on. Kept in the
// preferences under kMusicVolumeKey and kEffectsVolumeKey, 0 (silent) to 1 (full); full while
// none is stored.

#include <array>

#include "engine/audio/audio_source.hpp"

namespace engine {

class Engine;

inline constexpr const char* kMusicVolumeKey = "musicVolume";
inline constexpr const char* kEffectsVolumeKey = "effectsVolume";

class AudioVolumes {
public:
    // Reads the stored volumes from the engine's preferences; one outside 0..1 is taken at the
    // nearer end.
    explicit AudioVolumes(Engine& engine);

    float volume(AudioBus bus) const { return volumes_[index(bus)]; }
    // Stores `volume`, limited to 0..1, and applies it from the next mix.
    void setVolume(AudioBus bus, float volume);

private:
    static size_t index(AudioBus bus) { return bus == AudioBus::Music ? 1 : 0; }
    Engine& engine_;
    std::array<float, 2> volumes_{1, 1};
};

}  // namespace engine
