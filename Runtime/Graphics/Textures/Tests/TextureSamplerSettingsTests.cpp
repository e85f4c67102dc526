// Sampler settings on their way to the device: the downgrades each capability forces (capability
// overrides on a recording device), the anisotropy through the global limits, the limits held to
// 1-16 after they are reported, and the point filter forced on float formats a device cannot
// filter.

#include <gtest/gtest.h>

#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class TextureSamplerSettingsTest : public TextureTest
{
protected:
    void TearDown() override
    {
        SetAnisoLimits(1, 16);
        TextureTest::TearDown();
    }

    const GfxTextureSamplingParams& Applied(const GLTextureSettings& settings, int dimension, bool hasMips,
                                            bool nonPowerOfTwo)
    {
        settings.Apply(m_Device.get(), kTextureID, dimension, hasMips, 1, 3, nonPowerOfTwo);
        return m_Device->samplers[kTextureID];
    }

    static constexpr TextureID kTextureID = 77;
};

TEST_F(TextureSamplerSettingsTest, WrapsAndFiltersAreDowngradedToWhatTheDeviceCan)
{
    const struct
    {
        const char* what;
        int nonPowerOfTwoLevel;
        bool mirrorOnce;
        int dimension;
        bool nonPowerOfTwo;
        int wrap[3];
        int filter;
        bool hasMips;
        int expectedWrap[3];
        int expectedFilter;
    } cases[] = {
        {"full support keeps repeat", 2, true, kTexDim2D, true, {0, 0, 0}, 1, false, {0, 0, 0}, 1},
        {"restricted support clamps a 300 x 200",
         1,
         true,
         kTexDim2D,
         true,
         {0, 2, 3},
         1,
         false,
         {1, 1, 1},
         1},
        {"no support clamps too", 0, true, kTexDim2D, true, {0, 0, 0}, 1, false, {1, 1, 1}, 1},
        {"a cube keeps its wraps", 1, true, kTexDimCube, true, {0, 2, 0}, 1, false, {0, 2, 0}, 1},
        {"a power of two keeps its wraps", 1, true, kTexDim2D, false, {2, 0, 3}, 1, false, {2, 0, 3}, 1},
        {"mirror once without the wrap mode", 2, false, kTexDim2D, false, {3, 0, 3}, 1, false, {2, 0, 2}, 1},
        {"out-of-range wraps clamp first", 2, false, kTexDim2D, false, {7, -2, 4}, 1, false, {2, 0, 2}, 1},
        {"out-of-range wraps with mirror once",
         2,
         true,
         kTexDim2D,
         false,
         {7, -2, 4},
         1,
         false,
         {3, 0, 3},
         1},
        {"trilinear without mips", 2, true, kTexDim2D, false, {0, 0, 0}, 2, false, {0, 0, 0}, 1},
        {"trilinear with mips", 2, true, kTexDim2D, false, {0, 0, 0}, 2, true, {0, 0, 0}, 2},
        {"filters clamp to trilinear", 2, true, kTexDim2D, false, {0, 0, 0}, 9, true, {0, 0, 0}, 2},
    };
    GraphicsCaps& caps = *GetGraphicsCaps();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        caps.nonPowerOfTwoTextures = c.nonPowerOfTwoLevel;
        caps.hasMirrorOnceWrap = c.mirrorOnce;
        GLTextureSettings settings;
        settings.m_WrapU = c.wrap[0];
        settings.m_WrapV = c.wrap[1];
        settings.m_WrapW = c.wrap[2];
        settings.m_FilterMode = c.filter;
        const GfxTextureSamplingParams& params = Applied(settings, c.dimension, c.hasMips, c.nonPowerOfTwo);
        EXPECT_EQ(params.wrapU, c.expectedWrap[0]);
        EXPECT_EQ(params.wrapV, c.expectedWrap[1]);
        EXPECT_EQ(params.wrapW, c.expectedWrap[2]);
        EXPECT_EQ(params.filter, c.expectedFilter);
        EXPECT_EQ(params.dimension, c.dimension);
        EXPECT_EQ(settings.m_WrapU, c.wrap[0]) << "the settings themselves stay";
        EXPECT_EQ(settings.m_FilterMode, c.filter);
    }
}

TEST_F(TextureSamplerSettingsTest, TheRecordCarriesMipsColourSpaceUsageAndBias)
{
    GLTextureSettings settings;
    settings.m_MipBias = -0.75f;
    const GfxTextureSamplingParams& params = Applied(settings, kTexDim2D, true, false);
    EXPECT_TRUE(params.hasMipMaps);
    EXPECT_EQ(params.colorSpace, 1);
    EXPECT_EQ(params.usage, 3);
    EXPECT_EQ(params.mipBias, -0.75f);

    const int calls = m_Device->samplerCalls;
    settings.Apply(nullptr, kTextureID, kTexDim2D, true, 0, 2, false);
    EXPECT_EQ(m_Device->samplerCalls, calls) << "no device, nothing to apply";
    settings.ApplyOnCurrentDevice(kTextureID, kTexDim2D, false, 0, 2, false);
    EXPECT_EQ(m_Device->samplerCalls, calls + 1) << "the recording device is the main device";
    EXPECT_FALSE(m_Device->samplers[kTextureID].hasMipMaps);
}

TEST_F(TextureSamplerSettingsTest, AnisotropyFollowsTheGlobalLimits)
{
    const struct
    {
        int minimum;
        int maximum;
        int aniso;
        int filter;
        int expected;
    } cases[] = {
        {9, 16, 1, 1, 9}, {9, 16, 32, 1, 16}, {9, 16, 12, 2, 12}, {9, 16, 0, 1, 1},
        {9, 16, 8, 0, 1}, {1, 1, 8, 2, 1},    {1, 16, 4, 1, 4},   {1, 16, 0, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "limits " << c.minimum << "-" << c.maximum << ", aniso " << c.aniso
                                        << ", filter " << c.filter);
        SetAnisoLimits(c.minimum, c.maximum);
        GLTextureSettings settings;
        settings.m_Aniso = c.aniso;
        settings.m_FilterMode = c.filter;
        EXPECT_EQ(GetEffectiveAnisoLevel(settings), c.expected);
        EXPECT_EQ(Applied(settings, kTexDim2D, true, false).anisotropy, c.expected);
    }
}

TEST_F(TextureSamplerSettingsTest, LimitsOutsideOneToSixteenAreReportedThenHeld)
{
    LogCapture log;
    SetAnisoLimits(0, 20);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "gUserMinAniso < 1");
    EXPECT_EQ(log.Entries()[1].message, "gUserMaxAniso > 16");
    int minimum = 0;
    int maximum = 0;
    GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 16);

    GLTextureSettings settings;
    settings.m_Aniso = 32;
    EXPECT_EQ(Applied(settings, kTexDim2D, true, false).anisotropy, 16) << "never a level above 16";
    settings.m_Aniso = 1;
    SetAnisoLimits(-5, 0);
    EXPECT_EQ(Applied(settings, kTexDim2D, true, false).anisotropy, 1) << "never anisotropy 0";
}

TEST_F(TextureSamplerSettingsTest, FloatFormatsSamplePointWhereTheDeviceCannotFilterThem)
{
    const struct
    {
        TextureFormat format;
        bool halfFiltering;
        bool floatFiltering;
        int expectedFilter;
    } cases[] = {
        {kTexFormatRGBAHalf, false, true, 0},  {kTexFormatRGBAHalf, true, false, 2},
        {kTexFormatRFloat, true, false, 0},    {kTexFormatRGBFloat, false, false, 0},
        {kTexFormatARGBFloat, false, true, 2}, {kTexFormatRGBA32, false, false, 2},
    };
    GraphicsCaps& caps = *GetGraphicsCaps();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        caps.hasHalfFloatFiltering = c.halfFiltering;
        caps.hasFloatFiltering = c.floatFiltering;
        GLTextureSettings settings;
        settings.m_FilterMode = 2;
        RestrictFilteringForTextureFormat(settings, c.format);
        EXPECT_EQ(settings.m_FilterMode, c.expectedFilter);
    }

    // A 2-D texture restricts its own settings before it applies them.
    caps.hasHalfFloatFiltering = false;
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBAHalf, {});
    ASSERT_NE(texture, nullptr);
    texture->GetSettings().m_FilterMode = 1;
    texture->ApplySettings();
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(m_Device->samplers[texture->GetTextureID()].filter, 0);
}
} // namespace
