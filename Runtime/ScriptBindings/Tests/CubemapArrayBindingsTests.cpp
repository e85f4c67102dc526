// MoxelEngine.CubemapArray from C# on Mono: creation, per-face pixels in both colour types, the
// creation failure and the refusal after a no-longer-readable Apply.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Textures/CubemapArray.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class CubemapArrayBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        ASSERT_TRUE(RegisterCubemapArrayFactory());
        if (!IsGfxDeviceCreated())
        {
            GfxDevice* device = CreateNullGfxDevice();
            ASSERT_NE(device, nullptr);
            SetGfxDevice(device);
            m_MadeDevice = true;
        }
        GraphicsCaps& caps = *GetGraphicsCaps();
        m_SavedCaps = caps;
        caps.hasCubeArrayTextures = true;
        caps.arraySliceLimit = 2048;
        caps.textureSizeLimit = 1024;
    }
    void TearDown() override
    {
        dynamic_array<Object*> made(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<CubemapArray>(), made, false);
        for (Object* object : made)
            DeleteObject(object);
        *GetGraphicsCaps() = m_SavedCaps;
        if (m_MadeDevice)
            DestroyGfxDevice();
    }

    bool m_MadeDevice = false;
    GraphicsCaps m_SavedCaps;
};

TEST_F(CubemapArrayBindings, PixelsRoundTripPerFace)
{
    EXPECT_EQ(CallTestsMethod("CubemapArrayProbe", "RoundTrip", {}), "2 RGBA32 4 30 0.039 16 1");
}

TEST_F(CubemapArrayBindings, InvalidParametersAndUnreadableArraysRaise)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("CubemapArrayProbe", "BadParameters", {}),
              "threw MoxelEngine.MoxelException|Failed to create cubemap array texture because of invalid "
              "parameters.");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "TextureCubeArray has out of range width (got 0 max supported 1024)");
    EXPECT_EQ(
        CallTestsMethod("CubemapArrayProbe", "NoLongerReadable", {}),
        "threw MoxelEngine.MoxelException|Texture '' is not readable, the texture memory can not be accessed "
        "from scripts. You can make the texture readable in the Texture Import Settings.");
}
} // namespace
