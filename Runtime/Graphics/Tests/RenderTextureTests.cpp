// RenderTexture: the defaults, the setters' refusals once created, the descriptor with its per-field
// checks, the sanitising of loaded values and the memory size.

#include <gtest/gtest.h>

#include "Runtime/Graphics/Tests/RenderTextureTestFixture.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Math/ActiveColorSpace.h"

namespace
{
int s_ColorSpace = 1;
int QueryColorSpace()
{
    return s_ColorSpace;
}

TEST_F(RenderTextureTest, ANewTextureHasTheDefaultDescriptor)
{
    RenderTexture* texture = Make();
    ASSERT_NE(texture, nullptr);
    const RenderTextureDesc& desc = texture->GetDescriptor();
    EXPECT_EQ(desc.width, 256);
    EXPECT_EQ(desc.height, 256);
    EXPECT_EQ(desc.antiAliasing, 1);
    EXPECT_EQ(desc.volumeDepth, 1);
    EXPECT_EQ(desc.colorFormat, 0);
    EXPECT_EQ(desc.depthFormat, 2);
    EXPECT_EQ(desc.dimension, 2);
    EXPECT_EQ(desc.shadowSamplingMode, 2);
    EXPECT_EQ(desc.flags, 0x82u);
    EXPECT_EQ(desc.memorylessMode, 0u);
    EXPECT_EQ(texture->GetSettings().m_WrapU, 1);
    EXPECT_EQ(texture->GetSettings().m_WrapV, 1);
    EXPECT_EQ(texture->GetSettings().m_WrapW, 1);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(RenderTexture::GetListCount(), 1);
}

TEST_F(RenderTextureTest, EverySetterOfACreatedTextureRefusesWithItsOwnMessage)
{
    RenderTexture* texture = Make();
    ASSERT_TRUE(texture->Create());
    const RenderTextureDesc before = texture->GetDescriptor();
    struct Case
    {
        void (*set)(RenderTexture&);
        const char* message;
    };
    const Case cases[] = {
        {[](RenderTexture& t) { t.SetWidth(256); }, "Setting width of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetHeight(64); }, "Setting height of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetAntiAliasing(4); },
         "Setting anti-aliasing of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetVolumeDepth(3); },
         "Setting volume depth of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetDimension(4); }, "Setting dimension of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetColorFormat(0); },
         "Setting color format of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetDepthFormat(1); },
         "Setting depth format of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetMipMap(true); }, "Setting mipmap mode of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetAutoGenerateMips(false); },
         "Setting mipmap generation of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetVRUsage(1); }, "Setting VR usage of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetEyeTexture(true); },
         "Setting eye texture of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetAllocateWithVRDevice(true); },
         "Setting allocate with VR device of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetRandomWrite(true); },
         "Setting random write mode of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetMemorylessMode(1); },
         "Setting memoryless of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetRenderTextureDesc(RenderTextureDesc()); },
         "Setting render texture desc of already created render texture is not supported!"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        c.set(*texture);
        ASSERT_EQ(Messages(log).size(), 1u) << c.message;
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].instanceID, texture->GetInstanceID());
    }
    const RenderTextureDesc after = texture->GetDescriptor();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
    EXPECT_FALSE(texture->GetAllocateWithVRDevice());

    // Setters with an equality test say nothing when the value is the stored one.
    LogCapture log;
    texture->SetVolumeDepth(1);
    texture->SetDepthFormat(2);
    texture->SetAutoGenerateMips(true);
    EXPECT_TRUE(Messages(log).empty());
}

TEST_F(RenderTextureTest, InvalidValuesAreReportedAndNotStored)
{
    RenderTexture* texture = Make();
    LogCapture log;
    texture->SetColorFormat(26);
    texture->SetDepthFormat(3);
    texture->SetAntiAliasing(0);
    texture->SetDimension(7);
    const std::vector<std::string> expected = {
        "Invalid RenderTextureFormat!", "Invalid DepthBufferFormat!", "Invalid antiAliasing value (must be at least 1)",
        "Setting unsupported RenderTexture dimension 7 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)"};
    EXPECT_EQ(Messages(log), expected);
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
    EXPECT_EQ(log.Entries()[1].instanceID, 0);
    const RenderTextureDesc& desc = texture->GetDescriptor();
    EXPECT_EQ(desc.colorFormat, 0);
    EXPECT_EQ(desc.depthFormat, 2);
    EXPECT_EQ(desc.antiAliasing, 1);
    EXPECT_EQ(desc.dimension, 2);

    // 7 stands for the device's default format; a depth format drops anisotropy.
    texture->SetColorFormat(7);
    EXPECT_EQ(texture->GetDescriptor().colorFormat, m_Device->GetDefaultRTFormat());
    texture->GetSettings().m_Aniso = 4;
    texture->SetColorFormat(1);
    EXPECT_EQ(texture->GetSettings().m_Aniso, 0);
}

TEST_F(RenderTextureTest, TheSRGBBitNeedsLinearSpaceAndMipsNeedTheDevice)
{
    SetActiveColorSpaceQuery(&QueryColorSpace);
    RenderTexture* texture = Make();
    s_ColorSpace = 0;
    texture->SetSRGBReadWrite(true);
    EXPECT_FALSE(texture->GetSRGBReadWrite());
    s_ColorSpace = 1;
    texture->SetSRGBReadWrite(true);
    EXPECT_TRUE(texture->GetSRGBReadWrite());
    texture->SetSRGBReadWrite(false);
    texture->SetColorFormat(m_Device->GetDefaultHDRRTFormat());
    texture->SetSRGBReadWrite(true);
    EXPECT_FALSE(texture->GetSRGBReadWrite());
    SetActiveColorSpaceQuery(nullptr);

    texture->SetMipMap(true);
    EXPECT_TRUE(texture->GetMipMap());
    EXPECT_EQ(texture->CountMipmaps(), 9);
    texture->SetWidth(16);
    texture->SetHeight(4);
    EXPECT_EQ(texture->CountMipmaps(), 5);
    EXPECT_FLOAT_EQ(texture->GetTexelSize().x, 1.0f / 16.0f);
    Caps().hasRenderTextureMipMaps = false;
    texture->SetMipMap(true);
    EXPECT_FALSE(texture->GetMipMap());
    EXPECT_EQ(texture->CountMipmaps(), 1);
    Caps().hasRenderTextureMipMaps = true;
    Caps().has3DRenderTexturesWithoutMips = true;
    texture->SetDimension(3);
    texture->SetMipMap(true);
    EXPECT_FALSE(texture->GetMipMap());
}

TEST_F(RenderTextureTest, TheDescriptorKeepsThePreviousValueOfEveryRejectedField)
{
    RenderTexture* texture = Make();
    RenderTextureDesc desc;
    desc.width = 128;
    desc.height = 32;
    desc.antiAliasing = 0;
    desc.volumeDepth = 4;
    desc.colorFormat = 30;
    desc.depthFormat = 9;
    desc.dimension = 1;
    desc.vrUsage = 2;
    desc.flags = 0x80 | kRTFlagRandomWrite;
    LogCapture log;
    texture->SetRenderTextureDesc(desc);
    EXPECT_EQ(Messages(log).size(), 4u);
    const RenderTextureDesc& stored = texture->GetDescriptor();
    EXPECT_EQ(stored.width, 128);
    EXPECT_EQ(stored.height, 32);
    EXPECT_EQ(stored.volumeDepth, 4);
    EXPECT_EQ(stored.vrUsage, 2);
    EXPECT_EQ(stored.flags, 0x80u | kRTFlagRandomWrite);
    EXPECT_EQ(stored.antiAliasing, 1);
    EXPECT_EQ(stored.colorFormat, 0);
    EXPECT_EQ(stored.depthFormat, 2);
    EXPECT_EQ(stored.dimension, 2);
}

TEST_F(RenderTextureTest, LoadedValuesAreClampedAndUnknownTableIndicesBecomeDefaults)
{
    RenderTexture* texture = Make();
    RenderTextureDesc desc;
    desc.width = 0;
    desc.height = 0;
    desc.antiAliasing = 1;
    texture->SetRenderTextureDesc(desc);
    // What a stored form may hold: written straight into the fields as the transfer does.
    auto& fields = const_cast<RenderTextureDesc&>(texture->GetDescriptor());
    fields.antiAliasing = 64;
    fields.colorFormat = 400;
    fields.depthFormat = -1;
    fields.dimension = 9;
    fields.volumeDepth = -3;
    LogCapture log;
    texture->AwakeFromLoad(0);
    EXPECT_EQ(Messages(log).size(), 3u);
    EXPECT_EQ(fields.width, 1);
    EXPECT_EQ(fields.height, 1);
    EXPECT_EQ(fields.volumeDepth, 1);
    EXPECT_EQ(fields.antiAliasing, 32);
    EXPECT_EQ(fields.colorFormat, 0);
    EXPECT_EQ(fields.depthFormat, 2);
    EXPECT_EQ(fields.dimension, 2);
    EXPECT_EQ(RenderTexture::GetListCount(), 1);

    fields.colorFormat = 3;
    fields.flags |= kRTFlagMipMap;
    fields.dimension = 4;
    fields.width = 32;
    texture->GetSettings().m_WrapU = 0;
    texture->AwakeFromLoad(0);
    EXPECT_FALSE(texture->GetMipMap());
    EXPECT_EQ(fields.height, 32);
    EXPECT_EQ(texture->GetSettings().m_WrapU, 1);
}

TEST_F(RenderTextureTest, MemorySizeCountsColourDepthSlicesMipsAndSamples)
{
    EXPECT_EQ(RenderTexture::CalculateMemorySize(512, 512, 1, 0, 2, 2, false), 2097152u);
    // Depth-only formats keep no colour where the device has native depth textures.
    EXPECT_EQ(RenderTexture::CalculateMemorySize(512, 512, 1, 1, 2, 2, false), 1048576u);
    EXPECT_EQ(RenderTexture::CalculateMemorySize(16, 16, 1, 0, 0, 4, false), 16u * 16 * 4 * 6);
    EXPECT_EQ(RenderTexture::CalculateMemorySize(16, 16, 3, 2, 0, 5, true), 16u * 16 * 8 * 3 * 4 / 3);
    // Large targets do not wrap in 32 bits.
    EXPECT_EQ(RenderTexture::CalculateMemorySize(65536, 65536, 1, 0, 2, 2, false), 65536ull * 65536 * 8);

    RenderTexture* texture = Make();
    RenderTextureDesc desc;
    desc.width = desc.height = 512;
    desc.antiAliasing = 4;
    texture->SetRenderTextureDesc(desc);
    EXPECT_EQ(texture->GetRuntimeMemorySize(), 4u * 2097152u);
}

TEST_F(RenderTextureTest, GenerateMipsReportsWhyItCannot)
{
    RenderTexture* texture = Make();
    LogCapture log;
    texture->GenerateMips();
    ASSERT_TRUE(texture->Create());
    texture->GenerateMips();
    texture->Release();
    texture->SetMipMap(true);
    ASSERT_TRUE(texture->Create());
    texture->GenerateMips();
    const std::vector<std::string> expected = {
        "RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.",
        "RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).",
        "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set "
        "autoGenerateMips to false to disable that behavior)."};
    EXPECT_EQ(Messages(log), expected);
}
} // namespace

namespace
{
TEST_F(RenderTextureTest, TheStoredFormHoldsTheFieldsInOrderAndReadsBackAsStored)
{
    RenderTexture* texture = Make();
    texture->SetName("rt");
    RenderTextureDesc desc;
    desc.width = 64;
    desc.height = 32;
    desc.antiAliasing = 2;
    desc.depthFormat = 1;
    desc.colorFormat = 2;
    desc.dimension = 5;
    desc.volumeDepth = 3;
    desc.flags = kRTFlagVerticalFlip | kRTFlagMipMap;
    texture->SetRenderTextureDesc(desc);

    StreamBytes expected(false);
    expected.Str("rt").I32(64).I32(32).I32(2).I32(1).I32(2).U8(1).U8(0).U8(0).Align();
    expected.I32(1).I32(1).U32(0).I32(1).I32(1).I32(1).I32(5).I32(3);
    EXPECT_EQ(WriteObjectStream(*texture), expected.Bytes());

    // Read values are stored as they are; waking the texture sanitises them.
    StreamBytes stored(false);
    stored.Str("rt").I32(0).I32(16).I32(64).I32(7).I32(99).U8(1).U8(1).U8(1).Align();
    stored.I32(1).I32(1).U32(0).I32(1).I32(1).I32(1).I32(8).I32(1);
    RenderTexture* read = Make();
    const TestReadResult result = ReadObjectStream<StreamReadTransfer>(*read, stored.Bytes());
    EXPECT_EQ(result.consumed, stored.Bytes().size());
    EXPECT_EQ(read->GetDescriptor().colorFormat, 99);
    EXPECT_EQ(read->GetDescriptor().flags & 0x7u, 0x7u);
    LogCapture log;
    read->AwakeFromLoad(0);
    EXPECT_EQ(Messages(log).size(), 3u);
    EXPECT_EQ(read->GetDescriptor().width, 1);
    EXPECT_EQ(read->GetDescriptor().antiAliasing, 32);
    EXPECT_EQ(read->GetDescriptor().colorFormat, 0);
    EXPECT_EQ(read->GetDescriptor().depthFormat, 2);
    EXPECT_EQ(read->GetDescriptor().dimension, 2);
}
} // namespace

namespace
{
TEST_F(RenderTextureTest, TheTextureBecomesAGlobalShaderPropertyWithTheDefaultScaleAndOffset)
{
    RenderTexture* texture = Make();
    texture->SetGlobalShaderProperty(77);
    CreateGlobalShaderPassContext(false);
    texture->SetGlobalShaderProperty(77);
    ShaderPropertyStore& global = GetGlobalShaderPassContext()->properties;
    const int record = global.FindTextureRecord(77);
    ASSERT_GE(record, 0);
    EXPECT_EQ(global.GetTextureRecord(record).textureID, texture->GetInstanceID());
    Vector4f scaleOffset;
    ASSERT_TRUE(global.GetTextureScaleOffset(record, scaleOffset));
    EXPECT_EQ(scaleOffset.x, 1.0f);
    EXPECT_EQ(scaleOffset.y, 1.0f);
    EXPECT_EQ(scaleOffset.z, 0.0f);
    EXPECT_EQ(scaleOffset.w, 0.0f);
    DestroyGlobalShaderPassContext();
}
} // namespace
