#include "frame_pacer.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = FramePacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const Clock::time_point kStart{std::chrono::seconds(100)};
const Clock::duration kPeriod60 = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));

TEST(FramePacer, TheDefaultCapIsTheRefreshRateElseSixty) {
    EXPECT_EQ(FramePacer::defaultCap(0), 60);
    EXPECT_EQ(FramePacer::defaultCap(75), 75);
    EXPECT_EQ(FramePacer::defaultCap(144), 144);
}

TEST(FramePacer, UncappedNeverWaits) {
    FramePacer pacer(0, false, 60, kStart);
    Clock::time_point now = kStart;
    for (int i = 0; i < 100; ++i) {
        now += microseconds(100);
        EXPECT_EQ(pacer.delayAfterFrame(now), Clock::duration::zero());
    }
    EXPECT_FALSE(pacer.capping());
}

TEST(FramePacer, WithoutVsyncEachFrameIsFilledUpToThePeriod) {
    FramePacer pacer(60, false, 0, kStart);
    EXPECT_TRUE(pacer.capping());
    Clock::time_point now = kStart;
    for (int i = 0; i < 120; ++i) {
        now += milliseconds(4);  // the frame's own work
        const auto delay = pacer.delayAfterFrame(now);
        // Sleeps wake a little late; the schedule takes it out of the next wait.
        now += delay + (i % 2 ? microseconds(300) : microseconds(0));
    }
    // 120 frames begun on the 1/60 s schedule, the last one 120 periods after the start (give or
    // take the last late wake-up).
    EXPECT_GE(now - kStart, kPeriod60 * 120);
    EXPECT_LE(now - kStart, kPeriod60 * 120 + microseconds(300));
}

TEST(FramePacer, ASlowFrameStartsTheNextAtOnceAndNoBurstFollows) {
    FramePacer pacer(50, false, 0, kStart);  // 20 ms a frame
    Clock::time_point now = kStart + milliseconds(5);
    EXPECT_EQ(pacer.delayAfterFrame(now), milliseconds(15));
    now += milliseconds(15);  // frame 2 begins at 20 ms
    // A little late (25 ms of work, due at 40): at once, and the schedule holds (next due at 60).
    now += milliseconds(25);
    EXPECT_EQ(pacer.delayAfterFrame(now), Clock::duration::zero());
    now += milliseconds(5);
    EXPECT_EQ(pacer.delayAfterFrame(now), milliseconds(10));
    now += milliseconds(10);  // begins at 60
    // Far behind (100 ms of work, due at 80): the schedule starts again from now.
    now += milliseconds(100);
    EXPECT_EQ(pacer.delayAfterFrame(now), Clock::duration::zero());
    now += milliseconds(1);
    EXPECT_EQ(pacer.delayAfterFrame(now), milliseconds(19));
}

TEST(FramePacer, AClaimedVsyncThatDoesNotWaitGetsTheCap) {
    FramePacer pacer(60, true, 60, kStart);
    Clock::time_point now = kStart;
    int waited = 0;
    for (int i = 0; i < FramePacer::kWatchFrames; ++i) {
        EXPECT_FALSE(pacer.capping());
        now += milliseconds(1);
        const auto delay = pacer.delayAfterFrame(now);
        now += delay;
        if (delay > Clock::duration::zero()) ++waited;
    }
    EXPECT_EQ(waited, 0);
    EXPECT_TRUE(pacer.capping());
    now += milliseconds(1);
    EXPECT_GT(pacer.delayAfterFrame(now), milliseconds(14));
}

TEST(FramePacer, AVsyncThatHoldsTheFramesBackIsLeftToIt) {
    FramePacer pacer(60, true, 60, kStart);
    Clock::time_point now = kStart;
    for (int i = 0; i < 10 * FramePacer::kWatchFrames; ++i) {
        // Swaps that wait for the display, the first few of them queued without waiting.
        now += i < 3 ? milliseconds(1) : kPeriod60;
        EXPECT_EQ(pacer.delayAfterFrame(now), Clock::duration::zero());
    }
    EXPECT_FALSE(pacer.capping());
}

TEST(FramePacer, TheWatchUsesTheDisplaysRateAndAnUnknownOneCountsAsSixty) {
    // A 144 Hz display that vsync holds to 144 frames a second: left alone, cap or not.
    FramePacer fast(60, true, 144, kStart);
    Clock::time_point now = kStart;
    const auto period144 = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 144));
    for (int i = 0; i < 3 * FramePacer::kWatchFrames; ++i) {
        now += period144;
        EXPECT_EQ(fast.delayAfterFrame(now), Clock::duration::zero());
    }
    EXPECT_FALSE(fast.capping());
    // A display that gives no rate: frames at 144 a second are too fast for 60.
    FramePacer unknown(60, true, 0, kStart);
    now = kStart;
    for (int i = 0; i < FramePacer::kWatchFrames; ++i) {
        now += period144;
        now += unknown.delayAfterFrame(now);
    }
    EXPECT_TRUE(unknown.capping());
}

}  // namespace
