// CD3DTimer on the fake performance counter (1,000,000 counts a second).
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "shell/D3DTimer.h"

namespace {

using namespace platform::testing;

class D3DTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWin32();
        CaptureDialogs(true);
        UseFakeClock(true);
        // A counter reading of 0 counts nothing, so the clock starts later.
        SetFakeTimeMicroseconds(5'000'000);
    }
    void TearDown() override { ResetWin32(); }
};

TEST_F(D3DTimerTest, FreshTimerCountsASecondAtEachOfItsFirstTwoUpdates) {
    CD3DTimer timer;
    ASSERT_EQ(timer.Init(), S_OK);
    EXPECT_EQ(timer.GetSeconds(), 0);
    EXPECT_EQ(timer.Update(), 1u);
    EXPECT_EQ(timer.GetSeconds(), 1);
    EXPECT_EQ(timer.GetFPS(), 1u);
    // No time at all between them.
    EXPECT_EQ(timer.Update(), 1u);
    EXPECT_EQ(timer.GetSeconds(), 2);
    AdvanceFakeClockMicroseconds(999'999);
    timer.Update();
    EXPECT_EQ(timer.GetSeconds(), 2) << "the second window is still open";
    EXPECT_TRUE(DebugOutput().empty());
}

TEST_F(D3DTimerTest, ResetBetweenInitAndTheFirstUpdateStillCountsTwoAfterTwoUpdates) {
    CD3DTimer timer;
    timer.Init();
    EXPECT_EQ(timer.ResetSeconds(), S_OK);
    timer.Update();
    timer.Update();
    EXPECT_EQ(timer.GetSeconds(), 2);
}

// With an Update every `interval`, each window closes at the first Update at
// least one counter second after the previous close.
struct Cadence {
    int64_t intervalUs;
    DWORD framesPerWindow;
};

class D3DTimerCadenceTest : public D3DTimerTest, public ::testing::WithParamInterface<Cadence> {};

TEST_P(D3DTimerCadenceTest, WindowsCloseAtTheFirstFrameAtLeastASecondOn) {
    const Cadence c = GetParam();
    const int k = static_cast<int>(c.framesPerWindow);
    CD3DTimer timer;
    timer.Init();
    timer.Update();  // closes the first window at once
    timer.Update();  // opens the second: the windows close k frames after it, 2k, 3k...
    for (int i = 1; i <= 5 * k; ++i) {
        AdvanceFakeClockMicroseconds(c.intervalUs);
        const DWORD fps = timer.Update();
        // A second is counted by the frame after each close.
        ASSERT_EQ(timer.GetSeconds(), 2 + (i - 1) / k) << "frame " << i;
        if (i % k == 0 && i >= 2 * k) {
            ASSERT_EQ(fps, c.framesPerWindow) << "frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Intervals, D3DTimerCadenceTest,
                         ::testing::Values(Cadence{400'000, 3},      // closes after 1.2 s
                                           Cadence{250'000, 4},      // exactly one second closes
                                           Cadence{16'667, 60},      // 60 frames a second
                                           Cadence{1'500'000, 1}));  // a long gap is one second

TEST_F(D3DTimerTest, ResetMidWindowReadsZeroUntilTheWindowCloses) {
    CD3DTimer timer;
    timer.Init();
    timer.Update();
    timer.Update();  // window opened at t0
    AdvanceFakeClockMicroseconds(500'000);
    timer.Update();
    ASSERT_EQ(timer.ResetSeconds(), S_OK);
    EXPECT_EQ(timer.GetSeconds(), 0);
    AdvanceFakeClockMicroseconds(400'000);
    timer.Update();
    EXPECT_EQ(timer.GetSeconds(), 0);
    AdvanceFakeClockMicroseconds(100'000);
    timer.Update();  // one second since t0: closes the window
    EXPECT_EQ(timer.GetSeconds(), 0);
    timer.Update();  // opens the next one
    EXPECT_EQ(timer.GetSeconds(), 1);
    AdvanceFakeClockMicroseconds(999'000);
    timer.Update();
    EXPECT_EQ(timer.GetSeconds(), 1) << "more than 1 only after about another second";
    AdvanceFakeClockMicroseconds(1'000);
    timer.Update();
    timer.Update();
    EXPECT_EQ(timer.GetSeconds(), 2);
}

TEST_F(D3DTimerTest, UninitialisedTimerCountsNothingAndSaysSo) {
    CD3DTimer timer;
    EXPECT_EQ(timer.Update(), 0u);
    EXPECT_EQ(timer.Update(), 0u);
    EXPECT_EQ(timer.GetSeconds(), 0);
    EXPECT_EQ(timer.dwFrameCount, 0u);
    EXPECT_EQ(DebugOutput(),
              "CD3DTimer class not initialised.\nCD3DTimer class not initialised.\n");
}

TEST_F(D3DTimerTest, CounterReadingOfZeroCountsNothing) {
    CD3DTimer timer;
    timer.Init();
    SetFakeTimeMicroseconds(0);
    EXPECT_EQ(timer.Update(), 0u);
    EXPECT_EQ(timer.GetSeconds(), 0);
    EXPECT_EQ(DebugOutput(), "System does not support high resolution timers\n");
    SetFakeTimeMicroseconds(10);
    timer.Update();
    EXPECT_EQ(timer.GetSeconds(), 1);
}

TEST_F(D3DTimerTest, UpdateReturnsTheLastClosedWindowsFrameCount) {
    CD3DTimer timer;
    timer.Init();
    timer.Update();
    timer.Update();
    for (int i = 0; i < 9; ++i) {
        AdvanceFakeClockMicroseconds(100'000);
        EXPECT_EQ(timer.Update(), 1u) << "the first window's count until the next closes";
    }
    AdvanceFakeClockMicroseconds(100'000);
    EXPECT_EQ(timer.Update(), 11u);
    EXPECT_EQ(timer.GetFPS(), 11u);
}

TEST_F(D3DTimerTest, WaitOfZeroFailsAtOnceAndAShortWaitSucceeds) {
    CD3DTimer timer;
    // The fake clock stands still: any wait that read it would never end.
    EXPECT_EQ(timer.Wait(0), E_FAIL);
    UseFakeClock(false);
    EXPECT_EQ(timer.Wait(1), S_OK);
    EXPECT_EQ(timer.Wait(-3), S_OK);
}

// The wait spins until 1000 x delay counter ticks have passed, whatever the
// counter's frequency; a negative delay has passed at the first look.
struct WaitCase {
    int nDelay;
    int64_t minTicks;
    int64_t maxTicks;
};

TEST_F(D3DTimerTest, WaitSpinsAThousandCounterTicksPerUnitOfDelay) {
    // Each counter read moves the clock on one tick, so the spin ends and
    // the clock tells how long it went on.
    StepFakeClockAtEachCounterRead(1);
    const WaitCase cases[] = {{1, 1000, 1001}, {5, 5000, 5001}, {-3, 1, 2}};
    for (const WaitCase& c : cases) {
        CD3DTimer timer;
        const int64_t before = FakeTimeMicroseconds();
        EXPECT_EQ(timer.Wait(c.nDelay), S_OK) << c.nDelay;
        const int64_t spun = FakeTimeMicroseconds() - before;
        EXPECT_GE(spun, c.minTicks) << "delay " << c.nDelay;
        EXPECT_LE(spun, c.maxTicks) << "delay " << c.nDelay;
    }
    const int64_t reads = FakeCounterReads();
    CD3DTimer timer;
    EXPECT_EQ(timer.Wait(0), E_FAIL);
    EXPECT_EQ(FakeCounterReads(), reads) << "a delay of 0 never reads the counter";
}

TEST_F(D3DTimerTest, UpdateWaitsItsFrameDelayAfterTakingTheFramesCount) {
    StepFakeClockAtEachCounterRead(1);
    CD3DTimer timer;
    ASSERT_EQ(timer.Init(), S_OK);

    // Without a delay an Update reads the counter once and spins nowhere.
    int64_t before = FakeTimeMicroseconds();
    timer.Update();
    EXPECT_EQ(FakeTimeMicroseconds() - before, 1);
    EXPECT_EQ(timer.llWindowStart, before);

    timer.SetFrameDelay(400);
    for (int i = 0; i < 4; ++i) {
        before = FakeTimeMicroseconds();
        timer.Update();
        const int64_t spun = FakeTimeMicroseconds() - before;
        EXPECT_GE(spun, 400'000) << "update " << i << " waits its 400 thousand ticks";
        EXPECT_LE(spun, 400'002) << "update " << i;
    }
    // The first Update closed a window at once. The counts of the next four
    // are taken before their waits, 0.4 s apart from the first, which comes
    // right after the close: the fourth is the first a second on, and closes
    // the window with four frames.
    EXPECT_EQ(timer.GetFPS(), 4u);
    EXPECT_EQ(timer.llWindowStart, before) << "the window starts at the count taken before the wait";
    EXPECT_EQ(timer.GetSeconds(), 2);
}

TEST_F(D3DTimerTest, FrameDelayIsKeptAndZeroAtConstruction) {
    CD3DTimer timer;
    int nDelay = -1;
    ASSERT_EQ(timer.GetFrameDelay(&nDelay), S_OK);
    EXPECT_EQ(nDelay, 0);
    ASSERT_EQ(timer.SetFrameDelay(7), S_OK);
    timer.GetFrameDelay(&nDelay);
    EXPECT_EQ(nDelay, 7);
}

TEST_F(D3DTimerTest, UpdateWithAFrameDelayWaitsAndStillCounts) {
    UseFakeClock(false);
    CD3DTimer timer;
    timer.Init();
    timer.SetFrameDelay(1);
    timer.Update();
    EXPECT_EQ(timer.GetSeconds(), 1);
    EXPECT_GE(timer.dwFrameCount + timer.dwFramesPerSecond, 1u);
}

}  // namespace
