// MoxelEngine.Cubemap from C# on Mono: creation, per-face pixels by texel and by level, smoothing
// and Apply, the creation failure and the refusal after a no-longer-readable Apply.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Textures/Cubemap.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"
#include "Runtime/ScriptBindings/Tests/TextureBindingsTest.h"

namespace
{
class CubemapBindings : public TextureBindingsTest
{
protected:
    void SetUp() override
    {
        TextureBindingsTest::SetUp();
        ASSERT_TRUE(RegisterCubemapFactory());
    }
    void TearDown() override
    {
        dynamic_array<Object*> made(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Cubemap>(), made, false);
        for (Object* object : made)
            DeleteObject(object);
        TextureBindingsTest::TearDown();
    }
};

TEST_F(CubemapBindings, FacesRoundTripAndSmooth)
{
    // 3 mips; face -Y texel (3, 0) is 3/15; 16 colours on level 0, 4 on level 1 of +Z; the written
    // +Z texel keeps its blue (inside the face, away from the one-texel edge band).
    EXPECT_EQ(CallTestsMethod("CubemapProbe", "RoundTrip", {}), "3 RGBA32 0.20 16 1.00 4 1.00");
}

TEST_F(CubemapBindings, InvalidParametersAndUnreadableCubesRaise)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("CubemapProbe", "NotSquareFormat", {}),
              "threw MoxelEngine.MoxelException|Failed to create texture because of invalid parameters.");
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"TextureFormat is invalid!"});
    EXPECT_EQ(CallTestsMethod("CubemapProbe", "NoLongerReadable", {}),
              "threw MoxelEngine.MoxelException|Texture '' is not readable, the texture memory can not be accessed "
              "from scripts. You can make the texture readable in the Texture Import Settings.");
}
} // namespace
