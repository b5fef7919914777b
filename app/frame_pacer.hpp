#pragma once
// Paces the window's frames to a cap when vsync does not: after each frame it says how long to
// sleep before the next one starts. Frames keep to a fixed schedule of 1/cap seconds, so a late
// wake-up does not lower the rate; a frame more than one period late starts the schedule afresh,
// so no burst of short frames follows a slow one.
//
// With vsync asked for, the pacer first watches: the driver may take the swap interval and not
// wait for the display (a virtual display has no refresh to wait for). When the frames of a
// watch come faster than three quarters of the display's rate on average, vsync is not in effect
// and the cap starts.

#include <chrono>

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    // The cap used when none is given: the display's refresh rate in hertz, else 60.
    static int defaultCap(int refreshRate) { return refreshRate > 0 ? refreshRate : 60; }
    // Frames averaged to tell whether vsync holds the frames back.
    static constexpr int kWatchFrames = 30;

    // `cap` frames per second (0: uncapped). `vsyncClaimed`: the driver took the swap interval;
    // `refreshRate` (hertz, 0 when unknown) is what vsync would hold the frames to. `start` is when
    // the first frame begins.
    FramePacer(int cap, bool vsyncClaimed, int refreshRate, Clock::time_point start);

    // The frame that began at the last call (or at `start`) has ended at `now`: the time to sleep
    // before the next one begins (zero when it may begin at once).
    [[nodiscard]] Clock::duration delayAfterFrame(Clock::time_point now);

    // The cap is in force (vsync is off, or was found not to hold the frames back).
    bool capping() const { return capping_; }

private:
    Clock::duration period_{};
    Clock::duration refreshPeriod_{};
    bool capping_ = false;
    Clock::time_point next_;  // when the next frame may begin, while capping
    Clock::time_point watchStart_;
    int watched_ = 0;
};
