/*
 * Turns the end time of each frame into a sleep by keeping the time at which the next frame may
 * start. After a vsync claim it first times runs of frames, and once one run is too fast it caps
 * from then on.
 */
#include "frame_pacer.hpp"

namespace {

FramePacer::Clock::duration periodOf(int hertz) {
    if (hertz <= 0) return {};
    return std::chrono::duration_cast<FramePacer::Clock::duration>(std::chrono::duration<double>(1.0 / hertz));
}

}  // namespace

FramePacer::FramePacer(int cap, bool vsyncClaimed, int refreshRate, Clock::time_point start)
    : period_(periodOf(cap)),
      refreshPeriod_(periodOf(defaultCap(refreshRate))),
      capping_(cap > 0 && !vsyncClaimed),
      next_(start + period_),
      watchStart_(start) {}

FramePacer::Clock::duration FramePacer::delayAfterFrame(Clock::time_point now) {
    if (period_ == Clock::duration::zero()) return {};
    if (!capping_) {
        if (++watched_ < kWatchFrames) return {};
        // Held back by vsync, a watch lasts about kWatchFrames refresh periods.
        const bool heldBack = (now - watchStart_) * 4 >= refreshPeriod_ * kWatchFrames * 3;
        watched_ = 0;
        watchStart_ = now;
        if (heldBack) return {};
        capping_ = true;
        next_ = now + period_;
        return {};
    }
    const Clock::duration wait = next_ - now;
    if (wait > Clock::duration::zero()) {
        next_ += period_;
        return wait;
    }
    // With a 10 ms period, a frame 4 ms late keeps the old schedule, while one 25 ms late restarts
    // it at now + 10 ms.
    next_ = -wait > period_ ? now + period_ : next_ + period_;
    return {};
}
