// The capability record: the GPU support check of each renderer, the shader-capability test, the
// deferred switches and the format lookups that walk the fallback chain.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Math/ActiveColorSpace.h"

namespace
{
// A device that claims a renderer, so the check judges the capabilities for it.
class RendererDevice : public NullGfxDevice
{
public:
    explicit RendererDevice(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
};

int s_ColorSpace = 0;
int ColorSpace()
{
    return s_ColorSpace;
}

class GraphicsCapsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = *GetGraphicsCaps();
        SetActiveColorSpaceQuery(&ColorSpace);
    }
    void TearDown() override
    {
        SetCurrentThreadGfxDevice(nullptr);
        SetActiveColorSpaceQuery(nullptr);
        *GetGraphicsCaps() = m_Saved;
    }
    GraphicsCaps m_Saved;
};

TEST_F(GraphicsCapsTest, TheSupportCheckRefusesTooOldVersionsWithTheirMessages)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        int level, major, minor;
        bool linearAvailable;
        int colorSpace;
        const char* message; // empty: usable
    };
    const Case cases[] = {
        {kGfxRendererOpenGLCore, 12, 3, 1, true, 0,
         "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLCore, 5, 3, 2, true, 0, ""},
        {kGfxRendererOpenGLCore, 12, 4, 5, true, 0, ""},
        {kGfxRendererOpenGLES20, 1, 1, 1, true, 0,
         "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.1"},
        {kGfxRendererOpenGLES20, 1, 2, 0, true, 0, ""},
        {kGfxRendererOpenGLES3x, 2, 0, 0, true, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3x, 2, 2, 0, true, 0,
         "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {kGfxRendererOpenGLES3x, 2, 3, 0, true, 0, ""},
        {kGfxRendererOpenGLES3x, 3, 3, 0, true, 0,
         "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 4, 3, 1, true, 0, ""},
        {kGfxRendererOpenGLCore, 12, 4, 5, false, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererOpenGLCore, 12, 4, 5, false, 0, ""},
        // The null device renders nothing, so no colour space can fail it.
        {kGfxRendererNull, 0, 0, 0, false, 1, ""},
        {kGfxRendererVulkan, 0, 0, 0, true, 0, ""},
    };
    for (const Case& c : cases)
    {
        RendererDevice device(c.renderer);
        SetCurrentThreadGfxDevice(&device);
        GraphicsCaps caps;
        caps.rendererText = "Test GPU";
        caps.gles.glContextLevel = c.level;
        caps.gles.glMajorVersion = c.major;
        caps.gles.glMinorVersion = c.minor;
        caps.linearRenderingAvailable = c.linearAvailable;
        s_ColorSpace = c.colorSpace;
        core::string message("left over");
        CheckGPUSupport(message, caps);
        EXPECT_STREQ(message.c_str(), c.message) << "renderer " << c.renderer << " level " << c.level << " version "
                                                 << c.major << "." << c.minor;
        SetCurrentThreadGfxDevice(nullptr);
    }
}

TEST_F(GraphicsCapsTest, ShaderCapabilitiesNeedEveryBitAndSparseTexturesForTheirBit)
{
    GraphicsCaps caps;
    caps.shaderFeatureBits = 0x400E3;
    EXPECT_TRUE(caps.HasShaderCapabilities(0x03));
    EXPECT_FALSE(caps.HasShaderCapabilities(0x07));
    EXPECT_FALSE(caps.HasShaderCapabilities(kShaderFeatureSparseTextures));
    caps.sparseTexturesAvailable = 1;
    EXPECT_TRUE(caps.HasShaderCapabilities(kShaderFeatureSparseTextures | 0x80));
}

TEST_F(GraphicsCapsTest, DeferredSwitchesFollowTheFeatureDepthTargetsAndMemory)
{
    struct Case
    {
        std::uint32_t features;
        bool depthTargets;
        int colorTargets;
        int memoryMB;
        bool lighting, shading;
    };
    const Case cases[] = {
        {0x80, true, 4, 449, false, false}, {0x80, true, 4, 450, true, true}, {0x80, true, 4, 0, true, true},
        {0x80, true, 3, 4096, true, false}, {0x00, true, 8, 4096, false, false}, {0x80, false, 8, 4096, false, false},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderFeatureBits = c.features;
        caps.renderFormatTable[kRTFormatDepth] = c.depthTargets;
        caps.colorTargetLimit = c.colorTargets;
        caps.UpdateDeferredSwitches(c.memoryMB);
        EXPECT_EQ(caps.deferredLightingAvailable, c.lighting) << c.memoryMB << " MB, " << c.colorTargets;
        EXPECT_EQ(caps.deferredShadingAvailable, c.shading) << c.memoryMB << " MB, " << c.colorTargets;
    }
}

TEST_F(GraphicsCapsTest, FormatLookupsWalkTheFormatTablesFallbacks)
{
    // The table's chain: R16 SFloat (45) -> RGBA16 SFloat (48) -> RGBA32 SFloat (52) -> none.
    GraphicsCaps& caps = *GetGraphicsCaps();
    for (std::uint32_t& bits : caps.formatSupportBits)
        bits = 0;
    caps.formatSupportBits[52] = kFormatSupportFlag2 | (kFormatSupportUsage0 << 2);
    caps.formatSupportBits[48] = kFormatSupportFlag4;

    EXPECT_EQ(FindFormatWithFlag2(45), 52);
    EXPECT_EQ(FindFormatWithFlag4(45), 48);
    EXPECT_EQ(FindFormatWithUsage(45, 2), 52);
    EXPECT_EQ(FindFormatWithUsage(45, 1), 0) << "no format along the chain has usage 1";
    EXPECT_EQ(FindFormatWithUsage(45, 4), 0) << "usages run from 0 to 3";
    EXPECT_EQ(FindFormatWithFlag4(52), 0) << "the chain ends at 52";
    EXPECT_EQ(FindFormatWithFlag2(0), 0);
    EXPECT_EQ(FindFormatWithFlag2(-3), 0);
    EXPECT_EQ(FindFormatWithFlag2(kGraphicsFormatCount), 0);

    EXPECT_FALSE(IsFormatFlag2Supported(45, 0)) << "mode 0 asks the format itself";
    EXPECT_TRUE(IsFormatFlag2Supported(45, 1)) << "mode 1 accepts a fallback";
    EXPECT_TRUE(IsFormatFlag2Supported(52, 0));
    EXPECT_FALSE(IsFormatFlag4Supported(52, 1));
    EXPECT_TRUE(IsFormatUsageSupported(48, 2, 1));
    EXPECT_FALSE(IsFormatUsageSupported(48, 2, 0));
}

TEST_F(GraphicsCapsTest, TheDefaultsAreConservativeAndTheTextsCanBeEmptied)
{
    GraphicsCaps caps;
    EXPECT_EQ(caps.shaderFeatureBits, 1u);
    EXPECT_EQ(caps.currentTier, 2);
    EXPECT_EQ(caps.videoMemoryMegabytes, 16.0f);
    EXPECT_EQ(caps.textureSizeLimit, 256);
    EXPECT_EQ(caps.renderTextureSizeLimit, 128);
    EXPECT_TRUE(caps.renderFormatTable[kRTFormatDefault]);
    EXPECT_TRUE(caps.renderFormatTable[kRTFormatDefaultHDR]);
    EXPECT_FALSE(caps.renderFormatTable[kRTFormatARGB32]);
    caps.rendererText = "r";
    caps.vendorText = "v";
    caps.driverVersionText = "d";
    caps.apiVersionText = "a";
    caps.driverDetailsText = "x";
    caps.pciVendorId = 5;
    caps.ResetStrings();
    EXPECT_TRUE(caps.rendererText.empty() && caps.vendorText.empty() && caps.driverVersionText.empty() &&
                caps.apiVersionText.empty() && caps.driverDetailsText.empty());
    EXPECT_EQ(caps.pciVendorId, 5) << "only the texts go";
    EXPECT_EQ(GetGraphicsCapabilities(), GetGraphicsCaps());
}

TEST_F(GraphicsCapsTest, SettingTheTierStoresItInTheRecord)
{
    NullGfxDevice device;
    device.SetActiveTier(1);
    EXPECT_EQ(GetGraphicsCaps()->currentTier, 1);
    EXPECT_TRUE(device.IsRenderTargetSizeSupported(GetGraphicsCaps()->renderTextureSizeLimit, 1));
    EXPECT_FALSE(device.IsRenderTargetSizeSupported(1, GetGraphicsCaps()->renderTextureSizeLimit + 1));
}
} // namespace
