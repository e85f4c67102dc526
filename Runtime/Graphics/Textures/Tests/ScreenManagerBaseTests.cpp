// The screen manager base: the nearest resolution of a list, the fullscreen switch at the current
// size, the cursor-hiding permission and the orientations of the default-orientation indices.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/Textures/ScreenManager.h"

namespace
{
// A screen of a fixed size that records the modes it is asked to set and the cursor it is told to
// show.
class RecordingScreen : public ScreenManager
{
public:
    struct Call
    {
        int width;
        int height;
        bool fullscreen;
        int refreshRate;
    };

    int GetWidth() const override { return 1280; }
    int GetHeight() const override { return 720; }
    Resolution GetCurrentResolution() override { return {1280, 720, 75}; }
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        calls.push_back({width, height, fullscreen, refreshRate});
        m_IsFullscreen = fullscreen;
        return true;
    }
    void SetShowCursor(bool show) override { shown.push_back(show); }

    std::vector<Call> calls;
    std::vector<bool> shown;
};

dynamic_array<Resolution> List(std::initializer_list<Resolution> entries)
{
    dynamic_array<Resolution> list(kMemDynamicArray);
    for (const Resolution& entry : entries)
        list.push_back(entry);
    return list;
}
} // namespace

TEST(ScreenManagerBase, TheClosestResolutionIsTheFirstOfTheLeastDistance)
{
    const dynamic_array<Resolution> list = List({{800, 600, 60}, {1024, 768, 60}, {1280, 720, 60}});
    // Distances 400, 144 and 200.
    int width = -1;
    int height = -1;
    EXPECT_EQ(FindClosestResolution(list, 1100, 700, width, height), 1);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    // 912 x 684 is 200 from both of the first two: the first wins.
    EXPECT_EQ(FindClosestResolution(list, 912, 684), 0);
    const dynamic_array<Resolution> empty(kMemDynamicArray);
    EXPECT_EQ(FindClosestResolution(empty, 1100, 700, width, height), -1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST(ScreenManagerBase, SetFullscreenSwitchesAtTheCurrentSizeAndRateOnlyOnAChange)
{
    RecordingScreen screen;
    screen.SetFullscreen(false);
    EXPECT_TRUE(screen.calls.empty());
    screen.SetFullscreen(true);
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(screen.calls[0].width, 1280);
    EXPECT_EQ(screen.calls[0].height, 720);
    EXPECT_TRUE(screen.calls[0].fullscreen);
    EXPECT_EQ(screen.calls[0].refreshRate, 75);
    screen.SetFullscreen(true);
    EXPECT_EQ(screen.calls.size(), 1u);
}

TEST(ScreenManagerBase, ForbiddingCursorHidingShowsTheCursor)
{
    RecordingScreen screen;
    EXPECT_TRUE(screen.GetAllowCursorHide());
    screen.SetAllowCursorHide(true);
    EXPECT_TRUE(screen.shown.empty());
    screen.SetAllowCursorHide(false);
    EXPECT_FALSE(screen.GetAllowCursorHide());
    EXPECT_EQ(screen.shown, (std::vector<bool>{true}));
}

TEST(ScreenManagerBase, DefaultOrientationIndicesMapToOrientations)
{
    RecordingScreen screen;
    screen.SetScreenOrientationFromIndex(2);
    EXPECT_EQ(screen.GetScreenOrientation(), 4);
    screen.SetScreenOrientationFromIndex(5);
    EXPECT_EQ(screen.GetScreenOrientation(), 4);
    screen.SetScreenOrientationFromIndex(-1);
    EXPECT_EQ(screen.GetScreenOrientation(), 4);
    const int expected[4] = {1, 2, 4, 3};
    for (int index = 0; index < 4; ++index)
    {
        screen.SetRequestedOrientationFromIndex(index);
        EXPECT_EQ(screen.GetRequestedOrientation(), expected[index]) << index;
    }
    screen.SetRequestedOrientationFromIndex(4);
    EXPECT_EQ(screen.GetRequestedOrientation(), 3);
}
