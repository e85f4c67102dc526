// MoxelEngine.SparseTexture from C# on Mono over a device with single-pixel tiles: creation, tile
// uploads and releases reaching the device, and a refused creation that destroys the object and
// raises.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Textures/SparseTexture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class TileRecordingDevice : public NullGfxDevice
{
public:
    void UploadSparseTextureTile(TextureID, int tileX, int tileY, int mip, const std::uint8_t* data,
                                 std::size_t size, int) override
    {
        tiles.push_back(std::to_string(tileX) + "," + std::to_string(tileY) + "," + std::to_string(mip) + ":" +
                        (data != nullptr ? std::to_string(size) + "@" + std::to_string(data[0]) : "released"));
    }
    std::vector<std::string> tiles;
};

class SparseTextureBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        ASSERT_TRUE(RegisterSparseTextureFactory());
        m_Previous = IsGfxDeviceCreated() ? GetCurrentGfxDeviceOrMain() : nullptr;
        SetGfxDevice(&m_Device);
        GraphicsCaps& caps = *GetGraphicsCaps();
        m_SavedSparse = caps.sparseTexturesAvailable;
        m_SavedSampled = caps.sampledFormatTable[kTexFormatRGBA32];
        caps.sparseTexturesAvailable = 1;
        caps.sampledFormatTable[kTexFormatRGBA32] = true;
    }
    void TearDown() override
    {
        dynamic_array<Object*> made(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<SparseTexture>(), made, false);
        for (Object* object : made)
            DeleteObject(object);
        GraphicsCaps& caps = *GetGraphicsCaps();
        caps.sparseTexturesAvailable = m_SavedSparse;
        caps.sampledFormatTable[kTexFormatRGBA32] = m_SavedSampled;
        SetGfxDevice(m_Previous);
    }

    TileRecordingDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    int m_SavedSparse = 0;
    bool m_SavedSampled = false;
};

TEST_F(SparseTextureBindings, TilesUploadAndReleaseOnTheDevice)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("SparseTextureProbe", "Tiles", {}), "1 1 True");
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(m_Device.tiles,
              (std::vector<std::string>{"0,0,0:4@1", "1,0,0:4@9", "1,1,0:released", "0,1,0:released"}));
}

TEST_F(SparseTextureBindings, ARefusedCreationRaisesAndLeavesNoObject)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("SparseTextureProbe", "OutOfRange", {}),
              "threw MoxelEngine.MoxelException|Failed to create sparse texture because of invalid parameters.");
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"SparseTexture has out of range width / height"});
    dynamic_array<Object*> made(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<SparseTexture>(), made, false);
    EXPECT_TRUE(made.empty());
}
} // namespace
