#pragma once
// The sound output on SDL2. Each frame the main thread mixes the playing sources for the time
// just passed, keeping a short queue ahead of the device (no audio callback thread touches the
// scene). Without an output device it runs silent: sources still play through and stop at the
// end of their clips.

#include <memory>
#include <vector>

#include "engine/audio/mixer.hpp"
#include "engine/core/log.hpp"

namespace engine::platform {

class AudioDevice {
public:
    // Opens the default output; isOpen() tells whether one was found (a warning in `log` when not).
    explicit AudioDevice(Log& log);
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    ~AudioDevice();

    bool isOpen() const { return device_ != 0; }
    // Mixes and queues `deltaSeconds` of sound (more if the queue ran low). While the engine's
    // time scale is 0 the output is paused and nothing is mixed.
    void update(Engine& engine, float deltaSeconds);
    bool paused() const { return paused_; }

private:
    AudioMixer mixer_;
    unsigned device_ = 0;
    bool initialised_ = false;
    bool paused_ = false;
    double owedFrames_ = 0;
    std::vector<float> buffer_;
};

}  // namespace engine::platform
