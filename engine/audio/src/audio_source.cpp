#include "engine/audio/audio_source.hpp"

#include "engine/core/engine.hpp"

namespace engine {

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::play() {
    // A disabled source, or one on an inactive object, stays silent.
    if (!enabled() || !owner_ || !owner_->activeInHierarchy()) return;
    playing_ = true;
    cursor = 0;
    ++playCount_;
    if (owner_ && owner_->engine().tracing())
        owner_->engine().trace("play", owner_->path(), clip ? clip->name() : std::string("-"));
}

}  // namespace engine
