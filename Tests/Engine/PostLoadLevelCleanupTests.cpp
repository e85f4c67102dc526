// The clean-up after a scene load, over a started engine: the level-loaded list first, then the
// device forgets its cached state and the messages reported once may be reported again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/SceneLoadCleanup.h"
#include "Tests/Engine/StartedEngine.h"

namespace
{
std::vector<std::string> s_Journal;

class StateRecordingDevice final : public NullGfxDevice
{
public:
    void InvalidateState() override
    {
        NullGfxDevice::InvalidateState();
        s_Journal.push_back("device state forgotten");
    }
};

void RecordLevelLoadFinishing()
{
    s_Journal.push_back("level-loaded list");
}

class PostLoadLevelCleanupTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartEngine(MOXEL_PLAYER_DATA_FOLDER)); }
};

TEST_F(PostLoadLevelCleanupTest, TheListRunsFirstThenTheDeviceStateAndOnceOnlyMessagesAreForgotten)
{
    GfxDevice* engineDevice = GetCurrentGfxDevice();
    StateRecordingDevice device;
    SetCurrentThreadGfxDevice(&device);
    GetGlobalCallbackLists().levelLoadFinishing.Register(&RecordLevelLoadFinishing);
    s_Journal.clear();
    LogCapture log;
    const core::string message("A message of the old scene");
    LogMessageOnce(message, kLogModeLog, 0);
    LogMessageOnce(message, kLogModeLog, 0);

    PostLoadLevelCleanup();
    LogMessageOnce(message, kLogModeLog, 0);

    GetGlobalCallbackLists().levelLoadFinishing.Unregister(&RecordLevelLoadFinishing);
    SetCurrentThreadGfxDevice(engineDevice);
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"level-loaded list", "device state forgotten"}));
    int reports = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        reports += entry.message == "A message of the old scene" ? 1 : 0;
    EXPECT_EQ(reports, 2) << "once before the clean-up and once after it";
}
} // namespace
