#pragma once
// A sound on a scene object: a clip, pitch and volume, played by the audio device when there is
// one. Without a device (headless) it only records that it played.

#include <memory>
#include <string>
#include <vector>

#include "engine/component.hpp"

namespace engine {

// Samples of a sound, mono float at `sampleRate`; made by the synthesiser or loaded.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;
};

class AudioSource : public BehaviourOf<AudioSource> {
public:
    std::shared_ptr<const AudioClip> clip;
    float pitch = 1;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;

    void onEnable() override;
    // Starts the clip from its beginning (restarts it when it is already playing).
    void play();
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    int playCount() const { return playCount_; }
    // The audio device's read head, in source samples.
    double cursor = 0;

    void onDisable() override { playing_ = false; }

private:
    bool playing_ = false;
    int playCount_ = 0;
};

}  // namespace engine
