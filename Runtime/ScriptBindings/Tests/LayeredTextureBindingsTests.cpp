// MoxelEngine.Texture2DArray and MoxelEngine.Texture3D from C# on Mono: creation, whole-level
// pixels in both colour types, the creation failures with their messages and the refusal after a
// no-longer-readable Apply.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Textures/Texture2DArray.h"
#include "Runtime/Graphics/Textures/Texture3D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class LayeredTextureBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        ASSERT_TRUE(RegisterTexture2DArrayFactory());
        ASSERT_TRUE(RegisterTexture3DFactory());
        if (!IsGfxDeviceCreated())
        {
            GfxDevice* device = CreateNullGfxDevice();
            ASSERT_NE(device, nullptr);
            SetGfxDevice(device);
            m_MadeDevice = true;
        }
        GraphicsCaps& caps = *GetGraphicsCaps();
        m_SavedCaps = caps;
        caps.has2DArrayTextures = true;
        caps.has3DTextures = true;
        caps.arraySliceLimit = 2048;
        caps.textureSizeLimit = 1024;
        caps.nonPowerOfTwoTextures = 2;
    }
    void TearDown() override
    {
        for (const auto* type : {TypeOf<Texture2DArray>(), TypeOf<Texture3D>()})
        {
            dynamic_array<Object*> made(kMemTempAlloc);
            Object::FindObjectsOfType(type, made, false);
            for (Object* object : made)
                DeleteObject(object);
        }
        *GetGraphicsCaps() = m_SavedCaps;
        if (m_MadeDevice)
            DestroyGfxDevice();
    }

    bool m_MadeDevice = false;
    GraphicsCaps m_SavedCaps;
};

TEST_F(LayeredTextureBindings, PixelsRoundTripPerElementAndLevel)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("LayeredTextureProbe", "ArrayRoundTrip", {}), "3 RGBA32 2 50 0.039 8");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Invalid Texture2DArray array element (has 3 elements, got index 3)");
    EXPECT_EQ(CallTestsMethod("LayeredTextureProbe", "VolumeRoundTrip", {}), "4 RGBA32 8 70 64");
}

TEST_F(LayeredTextureBindings, InvalidParametersAndUnreadableTexturesRaise)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("LayeredTextureProbe", "BadArray", {}),
              "threw MoxelEngine.MoxelException|Failed to create 2D array texture because of invalid parameters.");
    EXPECT_EQ(CallTestsMethod("LayeredTextureProbe", "BadVolume", {}),
              "threw MoxelEngine.MoxelException|Failed to create texture because of invalid parameters.");
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Texture2DArray has out of range depth (got 0 max supported 2048)");
    EXPECT_EQ(log.Entries()[1].message,
              "Texture3D has out of range width / height / depth (4096x1x1, max allowed 2048)");
    const std::string refused = "threw MoxelEngine.MoxelException|Texture '' is not readable, the texture memory "
                                "can not be accessed from scripts. You can make the texture readable in the "
                                "Texture Import Settings.";
    EXPECT_EQ(CallTestsMethod("LayeredTextureProbe", "NoLongerReadable", {}), refused + "/" + refused);
}
} // namespace
