#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/GfxDevice/NativePlugins.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PreloadedPlugins.h"
#include "Runtime/Player/Tests/PlayerManagerTestFixture.h"

namespace
{
class PreloadedPluginsTest : public PlayerManagerTestFixture
{
protected:
    bool AttachManagerFactories() override { return BuildSettings::RegisterFactory(); }
    void DetachManagerFactories() override { AttachCoreClassFactory(141, nullptr, 0); }
    void SetUp() override
    {
        PlayerManagerTestFixture::SetUp();
        CreatePluginInterfaceRegistry();
        CreateNativePluginTable();
        s_Events = 0;
        GetGlobalCallbackLists().graphicsDeviceEvent.Register(&CountEvent);
    }
    void TearDown() override
    {
        GetGlobalCallbackLists().graphicsDeviceEvent.Unregister(&CountEvent);
        DestroyNativePluginTable();
        DestroyPluginInterfaceRegistry();
        PlayerManagerTestFixture::TearDown();
    }

    static void CountEvent(int eventType)
    {
        if (eventType == 0)
            ++s_Events;
    }
    static inline int s_Events = 0;
};

// Each preloaded name is followed by an initialise event without a device, whether or not a
// library was found for it (none is in this test's folders).
TEST_F(PreloadedPluginsTest, EveryNamedPluginIsLoadedWithAnInitialiseEventAfterIt)
{
    LoadBuildSettingsPlugins();
    EXPECT_EQ(s_Events, 0) << "no build settings, nothing to load";

    BuildSettings* settings = MakeManager<BuildSettings>();
    ASSERT_NE(settings, nullptr);
    settings->preloadedPlugins.push_back(core::string("FirstPlugin"));
    settings->preloadedPlugins.push_back(core::string("SecondPlugin"));
    RegisterGlobalGameManager(settings);
    SetPluginRenderer(17);
    LoadBuildSettingsPlugins();
    EXPECT_EQ(s_Events, 2);
    EXPECT_EQ(GetPluginRenderer(), 4);
    EXPECT_EQ(GetNativePluginCount(), 0);
}
} // namespace
