#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class TextureBaseTest : public TextureTest
{
protected:
    void TearDown() override
    {
        Texture::SetAnisotropicFilteringMode(1, true);
        Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
        Texture::SetMasterTextureLimit(0, false);
        TextureTest::TearDown();
    }

    Texture2D* Uploaded(int width, int height, std::int32_t flags = 0)
    {
        Texture2D* texture = MakeTexture(width, height, kTexFormatRGBA32, {}, flags);
        if (texture != nullptr)
            texture->UploadImageData();
        return texture;
    }
};

TEST_F(TextureBaseTest, EveryTextureHasADeviceIdButOnlyUploadedOnesAreRegistered)
{
    Texture2D* a = MakeTexture(4, 4, kTexFormatRGBA32, {});
    Texture2D* b = MakeTexture(4, 4, kTexFormatRGBA32, {});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->GetTextureID(), 0u);
    EXPECT_NE(a->GetTextureID(), b->GetTextureID());
    EXPECT_EQ(Texture::FindTextureByID(a->GetTextureID()), nullptr) << "never uploaded";
    a->UploadImageData();
    EXPECT_EQ(Texture::FindTextureByID(a->GetTextureID()), a);
    EXPECT_EQ(Texture::FindTextureByID(a->GetTextureID() + 1000), nullptr);

    // An id adopted from elsewhere keeps the first entry.
    Texture::RegisterTextureID(a->GetTextureID(), b);
    EXPECT_EQ(Texture::FindTextureByID(a->GetTextureID()), a);

    const TextureID id = a->GetTextureID();
    a->CleanupBeforeDelete();
    EXPECT_EQ(a->GetMainTextureID(), 0u);
    EXPECT_EQ(Texture::FindTextureByID(id), nullptr);
    EXPECT_NE(std::find(m_Device->deleted.begin(), m_Device->deleted.end(), id), m_Device->deleted.end())
        << "the clean-up deletes the device texture first";
}

TEST_F(TextureBaseTest, SettersApplyOnlyWhenAValueChanges)
{
    Texture2D* texture = Uploaded(4, 4);
    ASSERT_NE(texture, nullptr);
    const TextureID id = texture->GetTextureID();
    struct Step
    {
        const char* what;
        void (*set)(Texture&);
        bool applies;
    };
    const Step steps[] = {
        {"filter 1 again", [](Texture& t) { t.SetFilterMode(1); }, false},
        {"filter 0", [](Texture& t) { t.SetFilterMode(0); }, true},
        {"aniso 1 again", [](Texture& t) { t.SetAnisoLevel(1); }, false},
        {"aniso 4", [](Texture& t) { t.SetAnisoLevel(4); }, true},
        {"wrap U 1", [](Texture& t) { t.SetWrapModeU(1); }, true},
        {"wrap V 1", [](Texture& t) { t.SetWrapModeV(1); }, true},
        {"all wraps 1 from (1, 1, 0)", [](Texture& t) { t.SetWrapMode(1); }, true},
        {"all wraps 1 from (1, 1, 1)", [](Texture& t) { t.SetWrapMode(1); }, false},
        {"wrap W 1 again", [](Texture& t) { t.SetWrapModeW(1); }, false},
        {"bias 0 again", [](Texture& t) { t.SetMipMapBias(0.0f); }, false},
        {"bias 0.5", [](Texture& t) { t.SetMipMapBias(0.5f); }, true},
        {"bias NaN", [](Texture& t) { t.SetMipMapBias(std::numeric_limits<float>::quiet_NaN()); }, true},
        {"bias NaN again", [](Texture& t) { t.SetMipMapBias(std::numeric_limits<float>::quiet_NaN()); }, true},
        {"colour space 1", [](Texture& t) { t.SetColorSpace(1); }, true},
        {"lightmap format 0 again", [](Texture& t) { t.SetLightmapFormat(0); }, false},
        {"colour space without apply", [](Texture& t) { t.SetColorSpaceNoApply(0); }, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        const int before = m_Device->samplerCalls;
        step.set(*texture);
        EXPECT_EQ(m_Device->samplerCalls - before, step.applies ? 1 : 0);
    }
    const GfxTextureSamplingParams& params = m_Device->samplers[id];
    EXPECT_EQ(params.wrapU, 1);
    EXPECT_EQ(params.wrapW, 1);
    EXPECT_EQ(params.filter, 0);
    EXPECT_EQ(params.anisotropy, 1) << "point filtering takes no anisotropy";
    EXPECT_EQ(params.mipBias, 0.0f) << "a bias that is no number reaches the device as none";
}

TEST_F(TextureBaseTest, RenamingReachesTheDeviceOnlyForANewNameAndAnId)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, {});
    ASSERT_NE(texture, nullptr);
    texture->SetName("stones");
    EXPECT_EQ(m_Device->names[texture->GetTextureID()], "stones");
    m_Device->names.clear();
    texture->SetName("stones");
    EXPECT_TRUE(m_Device->names.empty());
    texture->CleanupBeforeDelete();
    texture->SetName("gravel");
    EXPECT_TRUE(m_Device->names.empty()) << "no id, only the object is renamed";
    EXPECT_STREQ(texture->GetName(), "gravel");
}

TEST_F(TextureBaseTest, NonPowerOfTwoWrapAndTrilinearFollowTheDevice)
{
    GetGraphicsCaps()->nonPowerOfTwoTextures = 1;
    const struct
    {
        int width;
        int height;
        int filter;
        int wrap;
    } cases[] = {
        {256, 100, 2, 1}, // restricted support clamps a non-power-of-two texture; no mips: bilinear
        {256, 256, 2, 0},
        {0, 0, 2, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Texture2D* texture = MakeTexture(c.width, c.height, kTexFormatRGBA32, {});
        ASSERT_NE(texture, nullptr);
        texture->GetSettings().m_FilterMode = 2;
        texture->Texture::ApplySettings();
        const GfxTextureSamplingParams& params = m_Device->samplers[texture->GetTextureID()];
        EXPECT_EQ(params.wrapU, c.wrap);
        EXPECT_EQ(params.wrapV, c.wrap);
        EXPECT_EQ(params.filter, 1);
    }
}

TEST_F(TextureBaseTest, AnisotropicModesAndLimits)
{
    Texture2D* bilinear = Uploaded(4, 4);
    Texture2D* off = Uploaded(4, 4);
    Texture2D* high = Uploaded(4, 4);
    off->GetSettings().m_Aniso = 0;
    high->GetSettings().m_Aniso = 20;
    auto level = [&](Texture2D* t) { return m_Device->samplers[t->GetTextureID()].anisotropy; };

    Texture::SetAnisotropicFilteringMode(2);
    EXPECT_EQ(level(bilinear), 9);
    EXPECT_EQ(level(off), 1);
    EXPECT_EQ(level(high), 16);

    const int calls = m_Device->samplerCalls;
    Texture::SetAnisotropicFilteringMode(2);
    EXPECT_EQ(m_Device->samplerCalls, calls) << "the same mode again changes nothing";
    Texture::SetAnisotropicFilteringMode(0);
    EXPECT_EQ(level(high), 1);
    int minimum = 0;
    int maximum = 0;
    GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 1);
    const int afterOff = m_Device->samplerCalls;
    Texture::SetAnisotropicFilteringMode(0, true);
    EXPECT_GT(m_Device->samplerCalls, afterOff) << "forced, the walk runs again";

    Texture::SetAnisotropicFilteringMode(2);
    Texture::SetGlobalAnisotropicFilteringLimits(4, 8);
    EXPECT_EQ(level(bilinear), 4);
    EXPECT_EQ(level(high), 8);
    Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
    GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 9);
    EXPECT_EQ(maximum, 16);
    const int afterDefaults = m_Device->samplerCalls;
    Texture::SetGlobalAnisotropicFilteringLimits(9, 16);
    EXPECT_EQ(m_Device->samplerCalls, afterDefaults);

    LogCapture log;
    SetAnisoLimits(0, 17);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "gUserMinAniso < 1");
    EXPECT_EQ(log.Entries()[1].message, "gUserMaxAniso > 16");
    SetAnisoLimits(9, 16);
}

TEST_F(TextureBaseTest, MasterTextureLimitReuploadsWhatCanBeUploadedAgain)
{
    Texture2D* mipped = MakeTexture(64, 64, kTexFormatRGBA32, {}, kTextureCreateMipmaps);
    ASSERT_NE(mipped, nullptr);
    mipped->UploadImageData();
    Texture2D* discarded = MakeTexture(64, 64, kTexFormatRGBA32, {});
    discarded->UploadImageData();
    discarded->SetDataDiscarded(true);
    m_Device->uploads.clear();
    m_Device->deleted.clear();

    Texture::SetMasterTextureLimit(0, true);
    EXPECT_TRUE(m_Device->uploads.empty()) << "the same limit uploads nothing";
    Texture::SetMasterTextureLimit(2, false);
    EXPECT_TRUE(m_Device->uploads.empty());
    Texture::SetMasterTextureLimit(1, true);
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    EXPECT_EQ(m_Device->uploads[0].texture, mipped->GetTextureID());
    EXPECT_EQ(m_Device->uploads[0].width, 32);
    EXPECT_EQ(m_Device->uploads[0].mipCount, 6);
    EXPECT_TRUE(discarded->IsUploaded()) << "a texture that cannot be uploaded again keeps its device texture";
    EXPECT_EQ(std::count(m_Device->deleted.begin(), m_Device->deleted.end(), discarded->GetTextureID()), 0);
}

TEST_F(TextureBaseTest, ReloadAllTexturesUnloadsAndUploadsInInstanceOrder)
{
    Texture2D* first = Uploaded(4, 4);
    Texture2D* second = Uploaded(8, 8);
    m_Device->uploads.clear();
    Texture::ReloadAllTextures(true, false, false);
    EXPECT_FALSE(first->IsUploaded());
    EXPECT_FALSE(second->IsUploaded());
    EXPECT_TRUE(m_Device->uploads.empty());
    Texture::ReloadAllTextures(false, true, false);
    ASSERT_EQ(m_Device->uploads.size(), 2u);
    const bool firstIsOlder = first->GetInstanceID() < second->GetInstanceID();
    EXPECT_EQ(m_Device->uploads[firstIsOlder ? 0 : 1].texture, first->GetTextureID());
    EXPECT_TRUE(first->IsUploaded());
}

TEST_F(TextureBaseTest, UsageCountDestroysTheTextureAtZero)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, {});
    ASSERT_NE(texture, nullptr);
    m_Made.clear();
    const InstanceID id = texture->GetInstanceID();
    texture->AddUsageRef();
    texture->AddUsageRef();
    texture->ReleaseUsageRef();
    EXPECT_NE(InstanceIDToObjectOfType(id, TypeOf<Texture2D>()), nullptr);
    texture->ReleaseUsageRef();
    EXPECT_EQ(InstanceIDToObjectOfType(id, TypeOf<Texture2D>()), nullptr);
}
} // namespace
