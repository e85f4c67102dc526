#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Input/TouchTracker.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// 100 dots per inch: a tap radius of 0.4 cm is about 15.75 pixels.
constexpr float kDpi = 100.0f;
// Timestamps in microseconds.
constexpr std::int32_t kMicroseconds = 1000000;
constexpr std::int64_t kMillisecond = 1000;

struct TouchView
{
    int id;
    int phase;
    int tapCount;
};

std::vector<TouchView> FrameTouches(const TouchTracker& tracker)
{
    std::vector<TouchView> touches;
    Touch touch;
    for (int i = 0; tracker.GetTouch(i, touch); ++i)
        touches.push_back({touch.id, touch.phase, touch.tapCount});
    return touches;
}

Touch OnlyTouch(const TouchTracker& tracker)
{
    Touch touch = {};
    EXPECT_EQ(tracker.GetTouchCount(), 1);
    EXPECT_TRUE(tracker.GetTouch(0, touch));
    return touch;
}

// One tap of source 0 at (x, y): begins in one frame at start and ends in the next at end.
int TapAcrossFrames(TouchTracker& tracker, std::int64_t start, std::int64_t end, float x, float y)
{
    tracker.BeginFrame();
    tracker.AddTouchEvent(0, kTouchBegan, start, kMicroseconds, x, y);
    const int taps = OnlyTouch(tracker).tapCount;
    tracker.ResolveSameFrameTaps();
    tracker.BeginFrame();
    tracker.AddTouchEvent(0, kTouchEnded, end, kMicroseconds, x, y);
    tracker.ResolveSameFrameTaps();
    return taps;
}
} // namespace

TEST(TouchTracker, ANewTrackerHasNoTouchesAndTheTapRadiusOfItsSurface)
{
    TouchTracker tracker(false, kDpi);
    EXPECT_EQ(tracker.GetTrackerFrame(), 1);
    EXPECT_EQ(tracker.GetTouchCount(), 0);
    EXPECT_EQ(tracker.GetActiveTouchCount(), 0);
    Touch touch;
    EXPECT_FALSE(tracker.GetTouch(0, touch));
    EXPECT_NEAR(tracker.GetTapRadius(), 100.0f * 0.4f / 2.54f, 0.001f);
    EXPECT_TRUE(tracker.IsTouchSupported());
    EXPECT_TRUE(tracker.GetMultiTouchEnabled());
    EXPECT_FALSE(tracker.GetCapabilityFlag());
    EXPECT_TRUE(TouchTracker(false, true, kDpi).GetCapabilityFlag());
}

TEST(TouchTracker, TapsInARowAtOnePlaceCountUpAndAPauseStartsAgain)
{
    TouchTracker tracker(false, kDpi);
    // The second tap begins 100 ms after the first ended, the third 200 ms after the second.
    EXPECT_EQ(TapAcrossFrames(tracker, 0 * kMillisecond + 1, 50 * kMillisecond, 100.0f, 100.0f), 1);
    EXPECT_EQ(TapAcrossFrames(tracker, 150 * kMillisecond, 200 * kMillisecond, 103.0f, 98.0f), 2);
    EXPECT_EQ(TapAcrossFrames(tracker, 400 * kMillisecond, 450 * kMillisecond, 100.0f, 100.0f), 1);
}

TEST(TouchTracker, ATapFarAwayOrFromAnotherSourceIsAFirstTap)
{
    TouchTracker tracker(false, kDpi);
    TapAcrossFrames(tracker, 1, 50 * kMillisecond, 100.0f, 100.0f);
    // 20 pixels away is outside the 15.75-pixel radius.
    EXPECT_EQ(TapAcrossFrames(tracker, 100 * kMillisecond, 120 * kMillisecond, 120.0f, 100.0f), 1);

    tracker.BeginFrame();
    tracker.AddTouchEvent(1, kTouchBegan, 140 * kMillisecond, kMicroseconds, 120.0f, 100.0f);
    EXPECT_EQ(OnlyTouch(tracker).tapCount, 1);
    EXPECT_EQ(tracker.GetTapCountAt(150 * kMillisecond, Vector2f(121.0f, 100.0f)), 1);
    EXPECT_EQ(tracker.GetTapCountAt(150 * kMillisecond, Vector2f(150.0f, 100.0f)), 0);
}

TEST(TouchTracker, ATouchThatBeginsAndEndsInOneFrameIsBeganThenEnded)
{
    TouchTracker tracker(false, kDpi);
    tracker.BeginFrame();
    tracker.AddTouchEvent(0, kTouchBegan, 1000, kMicroseconds, 10.0f, 20.0f);
    tracker.AddTouchEvent(0, kTouchEnded, 9000, kMicroseconds, 10.0f, 20.0f);
    tracker.ResolveSameFrameTaps();
    EXPECT_EQ(OnlyTouch(tracker).phase, kTouchBegan);
    EXPECT_EQ(tracker.GetActiveTouchCount(), 1);

    tracker.BeginFrame();
    const Touch ended = OnlyTouch(tracker);
    EXPECT_EQ(ended.phase, kTouchEnded);
    EXPECT_EQ(ended.id, 0);
    EXPECT_EQ(tracker.GetActiveTouchCount(), 0);

    // Ended touches are shown for one frame only.
    tracker.BeginFrame();
    EXPECT_EQ(tracker.GetTouchCount(), 0);
}

TEST(TouchTracker, MovesOfAStationaryTouchAddUpAndCountAsMovedFromHalfAPixel)
{
    TouchTracker tracker(false, kDpi);
    tracker.BeginFrame();
    tracker.AddTouchEvent(0, kTouchBegan, 1000, kMicroseconds, 10.0f, 20.0f);
    tracker.BeginFrame();
    EXPECT_EQ(OnlyTouch(tracker).phase, kTouchStationary);

    tracker.AddTouchEvent(0, kTouchMoved, 11000, kMicroseconds, 10.3f, 20.0f);
    Touch touch = OnlyTouch(tracker);
    EXPECT_EQ(touch.phase, kTouchStationary);
    EXPECT_NEAR(touch.deltaPosition.x, 0.3f, 1e-5f);
    EXPECT_NEAR(touch.deltaTime, 0.01f, 1e-6f);

    tracker.AddTouchEvent(0, kTouchMoved, 21000, kMicroseconds, 10.3f, 20.6f);
    touch = OnlyTouch(tracker);
    EXPECT_EQ(touch.phase, kTouchMoved);
    EXPECT_NEAR(touch.deltaPosition.x, 0.3f, 1e-5f);
    EXPECT_NEAR(touch.deltaPosition.y, 0.6f, 1e-5f);
    EXPECT_NEAR(touch.deltaTime, 0.02f, 1e-6f);
    EXPECT_EQ(touch.rawPosition, Vector2f(10.0f, 20.0f));

    // The next frame starts with no movement.
    tracker.BeginFrame();
    touch = OnlyTouch(tracker);
    EXPECT_EQ(touch.phase, kTouchStationary);
    EXPECT_EQ(touch.deltaPosition, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(touch.deltaTime, 0.0f);
}

TEST(TouchTracker, ACancelEndsEveryOtherLiveTouchAtTheNextFrame)
{
    TouchTracker tracker(false, kDpi);
    tracker.BeginFrame();
    tracker.AddTouchEvent(0, kTouchBegan, 1000, kMicroseconds, 10.0f, 10.0f);
    tracker.AddTouchEvent(1, kTouchBegan, 1000, kMicroseconds, 200.0f, 10.0f);
    tracker.AddTouchEvent(2, kTouchBegan, 1000, kMicroseconds, 400.0f, 10.0f);
    tracker.BeginFrame();
    tracker.AddTouchEvent(1, kTouchCanceled, 20000, kMicroseconds, 200.0f, 10.0f);
    const std::vector<TouchView> now = FrameTouches(tracker);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0].phase, kTouchStationary);
    EXPECT_EQ(now[1].phase, kTouchCanceled);
    EXPECT_EQ(now[2].phase, kTouchStationary);

    tracker.BeginFrame();
    const std::vector<TouchView> next = FrameTouches(tracker);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].phase, kTouchCanceled);
    EXPECT_EQ(next[1].phase, kTouchCanceled);
    EXPECT_EQ(tracker.GetActiveTouchCount(), 0);
}

TEST(TouchTracker, SingleTouchTracksOnlySourceZero)
{
    struct Case
    {
        bool singleTouchOnly;
        bool enableMultiTouch;
        int expectedTouches;
    };
    const Case cases[] = {
        {false, true, 3},
        {false, false, 1},
        {true, true, 1}, // a single-touch surface cannot be switched to multi-touch
    };
    for (const Case& c : cases)
    {
        TouchTracker tracker(c.singleTouchOnly, kDpi);
        tracker.SetMultiTouchEnabled(c.enableMultiTouch);
        tracker.BeginFrame();
        for (int source = 0; source < 3; ++source)
            tracker.AddTouchEvent(source, kTouchBegan, 1000, kMicroseconds, 100.0f * source, 0.0f);
        EXPECT_EQ(tracker.GetTouchCount(), c.expectedTouches) << c.singleTouchOnly << c.enableMultiTouch;
        EXPECT_EQ(tracker.GetMultiTouchEnabled(), c.expectedTouches > 1);
        EXPECT_TRUE(tracker.HasTouchFromSource(0));
        EXPECT_EQ(tracker.HasTouchFromSource(2), c.expectedTouches > 1);
    }
}

TEST(TouchTracker, IdentifiersStayCompactAfterATouchIsForgotten)
{
    TouchTracker tracker(false, kDpi);
    tracker.BeginFrame();
    tracker.AddTouchEvent(7, kTouchBegan, 1000, kMicroseconds, 10.0f, 10.0f);
    tracker.AddTouchEvent(8, kTouchBegan, 1000, kMicroseconds, 300.0f, 10.0f);
    tracker.BeginFrame();
    tracker.AddTouchEvent(7, kTouchEnded, 30000, kMicroseconds, 10.0f, 10.0f);
    tracker.BeginFrame();
    // Long after the end touch 0 is forgotten while touch 1 is still held.
    tracker.BeginFrame();
    tracker.AddTouchEvent(9, kTouchBegan, 500000, kMicroseconds, 600.0f, 10.0f);

    int slots[TouchTracker::kMaxTouches];
    EXPECT_EQ(tracker.GetTouchesFromSource(7, slots), 0);
    const std::vector<TouchView> touches = FrameTouches(tracker);
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].id, 0); // the new touch, in the forgotten slot
    EXPECT_EQ(touches[0].phase, kTouchBegan);
    EXPECT_EQ(touches[1].id, 1);
    EXPECT_EQ(touches[1].phase, kTouchStationary);
}

TEST(TouchTracker, TheThirtyThirdTouchIsIgnored)
{
    TouchTracker tracker(false, kDpi);
    tracker.BeginFrame();
    for (int source = 0; source < 33; ++source)
        tracker.AddTouchEvent(source, kTouchBegan, 1000, kMicroseconds, 50.0f * source, 0.0f);
    EXPECT_EQ(tracker.GetTouchCount(), 32);
    EXPECT_FALSE(tracker.HasTouchFromSource(32));
    Touch last;
    ASSERT_TRUE(tracker.GetTouch(31, last));
    EXPECT_EQ(last.id, 31);
}

TEST(TouchTracker, EventsOfAnUnknownSourceOnlyBeginTouches)
{
    TouchTracker tracker(false, kDpi);
    tracker.BeginFrame();
    for (int phase : {kTouchMoved, kTouchStationary, kTouchEnded, kTouchCanceled})
        tracker.AddTouchEvent(4, phase, 1000, kMicroseconds, 10.0f, 10.0f);
    EXPECT_EQ(tracker.GetTouchCount(), 0);
}

TEST(TouchTracker, TwoTapsWithinOneFrameBecomeOneDoubleTap)
{
    TouchTracker tracker(false, kDpi);
    tracker.BeginFrame();
    tracker.AddTouchEvent(0, kTouchBegan, 1000, kMicroseconds, 50.0f, 50.0f);
    tracker.AddTouchEvent(0, kTouchEnded, 20000, kMicroseconds, 50.0f, 50.0f);
    tracker.AddTouchEvent(0, kTouchBegan, 60000, kMicroseconds, 52.0f, 50.0f);
    tracker.AddTouchEvent(0, kTouchEnded, 80000, kMicroseconds, 52.0f, 50.0f);
    ASSERT_EQ(FrameTouches(tracker).size(), 2u);

    tracker.ResolveSameFrameTaps();
    const Touch tap = OnlyTouch(tracker);
    EXPECT_EQ(tap.id, 0);
    EXPECT_EQ(tap.tapCount, 2);
    EXPECT_EQ(tap.phase, kTouchBegan);
    tracker.BeginFrame();
    EXPECT_EQ(OnlyTouch(tracker).phase, kTouchEnded);
}

TEST(TouchTracker, TimestampsOfAnyTickRateBecomeMicroseconds)
{
    struct Case
    {
        std::int32_t frequency;
        std::int64_t first;
        std::int64_t second;
        float expectedDeltaTime;
    };
    const Case cases[] = {
        {1000, 10, 35, 0.025f},                // milliseconds
        {kMicroseconds, 10000, 35000, 0.025f}, // microseconds
        {10000000, 100000, 350000, 0.025f},    // 100-nanosecond ticks
        {3, 1, 2, 333333.0f / 1000000.0f},     // whole microseconds per tick, rounded down
    };
    for (const Case& c : cases)
    {
        TouchTracker tracker(false, kDpi);
        tracker.BeginFrame();
        tracker.AddTouchEvent(0, kTouchBegan, c.first, c.frequency, 10.0f, 10.0f);
        tracker.AddTouchEvent(0, kTouchMoved, c.second, c.frequency, 20.0f, 10.0f);
        EXPECT_NEAR(OnlyTouch(tracker).deltaTime, c.expectedDeltaTime, 1e-6f) << c.frequency;
    }
}

TEST(TouchTracker, MalformedEventsAreReportedAndIgnored)
{
    struct Case
    {
        std::int32_t phase;
        std::int32_t frequency;
        std::int64_t timestamp;
        const char* message;
    };
    const Case cases[] = {
        {5, kMicroseconds, 1000, "Touch event with an unknown phase 5 ignored"},
        {-1, kMicroseconds, 1000, "Touch event with an unknown phase -1 ignored"},
        {kTouchBegan, 0, 1000, "Touch event with a timestamp frequency of 0 ignored"},
        {kTouchBegan, -1000, 1000, "Touch event with a timestamp frequency of -1000 ignored"},
        {kTouchBegan, 1, INT64_MAX / 2, "Touch event with a timestamp out of range ignored"},
    };
    for (const Case& c : cases)
    {
        TouchTracker tracker(false, kDpi);
        LogCapture log;
        tracker.BeginFrame();
        tracker.AddTouchEvent(0, c.phase, c.timestamp, c.frequency, 10.0f, 10.0f);
        EXPECT_EQ(tracker.GetTouchCount(), 0);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].logType, kLogTypeError);
    }
}

TEST(TouchTracker, ResetForgetsEveryTouch)
{
    TouchTracker tracker(false, kDpi);
    tracker.BeginFrame();
    tracker.AddTouchEvent(0, kTouchBegan, 1000, kMicroseconds, 10.0f, 10.0f);
    tracker.Reset();
    EXPECT_EQ(tracker.GetTrackerFrame(), 1);
    EXPECT_EQ(tracker.GetActiveTouchCount(), 0);
    EXPECT_FALSE(tracker.HasTouchFromSource(0));
    tracker.AddTouchEvent(0, kTouchBegan, 2000, kMicroseconds, 10.0f, 10.0f);
    EXPECT_EQ(OnlyTouch(tracker).id, 0);
}
