#include "engine/platform/audio_device.hpp"

#include <SDL.h>
#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace engine::platform {

namespace {
// About 70 ms of sound waits in the queue, enough to ride over one slow frame.
constexpr Uint32 kQueueFrames = 3072;
}  // namespace

AudioDevice::AudioDevice(Log& log) : mixer_(44100) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarning(log, std::string("Audio: no sound (") + SDL_GetError() + ")");
        return;
    }
    initialised_ = true;
    SDL_AudioSpec want{};
    want.freq = mixer_.sampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        logWarning(log, std::string("Audio: no output device, running silent (") + SDL_GetError() + ")");
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

AudioDevice::~AudioDevice() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The last subsystem out shuts SDL down.
    if (initialised_ && SDL_WasInit(0) == 0) SDL_Quit();
}

void AudioDevice::update(Engine& engine, float deltaSeconds) {
    // Sound follows game time: while it stands still (a paused game) the output holds and no
    // source moves on, so every sound carries on from where it was when time runs again.
    const bool stopped = engine.time().timeScale == 0;
    if (stopped != paused_) {
        paused_ = stopped;
        if (device_ != 0) SDL_PauseAudioDevice(device_, stopped ? 1 : 0);
        owedFrames_ = 0;
    }
    if (stopped) return;
    owedFrames_ += std::max(0.0f, deltaSeconds) * static_cast<float>(mixer_.sampleRate());
    auto frames = static_cast<Uint32>(owedFrames_);
    if (device_ != 0) {
        const auto queued = static_cast<Uint32>(SDL_GetQueuedAudioSize(device_) / (2 * sizeof(float)));
        if (queued + frames < kQueueFrames) frames = kQueueFrames - queued;
        // Never run further ahead than the queue length, even after a long stall.
        frames = std::min(frames, kQueueFrames);
    }
    owedFrames_ = std::max(0.0, owedFrames_ - frames);
    if (frames == 0) return;
    buffer_.resize(static_cast<size_t>(frames) * 2);
    mixer_.mix(engine, buffer_);
    if (device_ != 0) SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(buffer_.size() * sizeof(float)));
}

}  // namespace engine::platform
