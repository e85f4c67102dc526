// The class hooks of RenderSettings: registering the classes runs the initialisation, which makes
// the custom render texture manager and installs its player-loop step; the class clean-up
// destroys both.

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Lighting/RenderSettingsClassHooks.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

namespace
{
TEST(RenderSettingsClassHooksTest, TheClassHooksMakeAndDestroyTheCustomRenderTextureManager)
{
    ASSERT_EQ(GetCustomRenderTextureManager(), nullptr);
    ASSERT_TRUE(ObjectModuleInitialize());
    ASSERT_TRUE(AttachRenderSettingsClassHooks());
    RegisterAllClasses();
    GetTypeRegistry()->InitializeAllClasses();
    EXPECT_NE(GetCustomRenderTextureManager(), nullptr);
    EXPECT_NE(GetPlayerLoopCallbacks().UpdateCustomRenderTextures, nullptr);
    GetTypeRegistry()->CleanupAllClasses();
    EXPECT_EQ(GetCustomRenderTextureManager(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().UpdateCustomRenderTextures, nullptr);
    ObjectModuleCleanup();
}
} // namespace
