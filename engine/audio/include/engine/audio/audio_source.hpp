#pragma once
// A sound on a scene object: a clip, pitch and volume, played by the audio device when there is
// one. Without a device (headless) it only records that it played.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"

namespace engine {

// Samples of a sound, mono float at `sampleRate`; made by the synthesiser or loaded. Immutable
// once made, so one clip may be shared by every source, engine and thread.
class AudioClip {
public:
    AudioClip(std::string name, int sampleRate, std::vector<float> samples)
        : name_(std::move(name)), sampleRate_(sampleRate), samples_(std::move(samples)) {
        std::call_once(made_, [] {});
    }
    // The samples are made by `make` at the first call of samples(), on that caller's thread;
    // callers at the same time wait for it.
    AudioClip(std::string name, int sampleRate, std::function<std::vector<float>()> make)
        : name_(std::move(name)), sampleRate_(sampleRate), make_(std::move(make)) {}
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    const std::vector<float>& samples() const {
        std::call_once(made_, [this] {
            samples_ = make_();
            make_ = nullptr;
        });
        return samples_;
    }

private:
    std::string name_;
    int sampleRate_;
    mutable std::once_flag made_;
    mutable std::function<std::vector<float>()> make_;
    mutable std::vector<float> samples_;
};

// The volume control a source answers to, besides its own volume (engine/audio/audio_volumes.hpp).
enum class AudioBus { Effects, Music };

class AudioSource : public BehaviourOf<AudioSource> {
public:
    std::shared_ptr<const AudioClip> clip;
    float pitch = 1;
    float volume = 1;
    AudioBus bus = AudioBus::Effects;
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
