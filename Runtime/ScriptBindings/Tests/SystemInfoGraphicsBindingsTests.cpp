// SystemInfo.supportsInstancing from C#: the instancing bit of the capabilities as cached when they
// were last initialised (the capabilities event's hook, called here directly).

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/InstancingProps.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
TEST(SystemInfoGraphicsBindings, ScriptsReadTheCachedInstancingSupport)
{
    ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
    GraphicsCaps& caps = *GetGraphicsCaps();
    const std::uint32_t saved = caps.shaderFeatureBits;
    caps.shaderFeatureBits = saved | kShaderFeatureInstancing;
    CacheGPUInstancingSupport();
    EXPECT_EQ(CallTestsMethod("SystemInfoGraphicsProbe", "SupportsInstancing", {}), "instancing");
    caps.shaderFeatureBits = saved & ~kShaderFeatureInstancing;
    CacheGPUInstancingSupport();
    EXPECT_EQ(CallTestsMethod("SystemInfoGraphicsProbe", "SupportsInstancing", {}), "no instancing");
    caps.shaderFeatureBits = saved;
    CacheGPUInstancingSupport();
}
} // namespace
