// The built-in textures: what each holds, that a start makes them once and the same every time,
// the default texture per dimension with its fall-back bindings, and the device's built-in
// texture properties they are bound to.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ParameterBlob.h"
#include "Runtime/Graphics/Textures/BuiltinTextures.h"
#include "Runtime/Graphics/Textures/Cubemap.h"
#include "Runtime/Graphics/Textures/CubemapArray.h"
#include "Runtime/Graphics/Textures/Texture2DArray.h"
#include "Runtime/Graphics/Textures/Texture3D.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/LightAttenuation.h"

namespace
{
class BuiltinTexturesTest : public TextureTest
{
protected:
    void RegisterMoreFactories() override
    {
        ASSERT_TRUE(RegisterCubemapArrayFactory());
        ASSERT_TRUE(RegisterCubemapFactory());
        ASSERT_TRUE(RegisterTexture3DFactory());
        ASSERT_TRUE(RegisterTexture2DArrayFactory());
        GraphicsCaps& caps = *GetGraphicsCaps();
        caps.hasCubeArrayTextures = caps.has3DTextures = caps.has2DArrayTextures = true;
        caps.arraySliceLimit = 2048;
    }
    void UnregisterMoreFactories() override
    {
        SetDefaultTextureLookup(nullptr);
        for (const ClassID id : {188, 89, 117, 187})
            AttachCoreClassFactory(id, nullptr, 0);
    }
    // The built-ins are the textures the device was handed.
    void DestroyMadeObjects() override
    {
        TextureTest::DestroyMadeObjects();
        for (Texture* texture : Uploaded())
            DeleteObject(texture);
    }

    std::set<Texture*> Uploaded() const
    {
        std::set<Texture*> textures;
        for (const RecordingGfxDevice::Upload& upload : m_Device->uploads)
            if (Texture* texture = Texture::FindTextureByID(upload.texture))
                textures.insert(texture);
        for (const RecordingGfxDevice::CubeArrayUpload& upload : m_Device->cubeArrayUploads)
            if (Texture* texture = Texture::FindTextureByID(upload.texture))
                textures.insert(texture);
        for (const RecordingGfxDevice::CubeUpload& upload : m_Device->cubeUploads)
            if (Texture* texture = Texture::FindTextureByID(upload.texture))
                textures.insert(texture);
        // Volumes and arrays are found by their ids alone (their uploads register no id).
        for (const RecordingGfxDevice::LayeredUpload& upload : m_Device->layeredUploads)
            if (Texture* texture = FindByTextureID(upload.texture))
                textures.insert(texture);
        return textures;
    }

    static Texture* FindByTextureID(TextureID id)
    {
        dynamic_array<Object*> textures(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Texture>(), textures, false);
        for (Object* object : textures)
            if (static_cast<Texture*>(object)->GetTextureID() == id)
                return static_cast<Texture*>(object);
        return nullptr;
    }

    Texture2D* Named(const std::string& name) const
    {
        for (Texture* texture : Uploaded())
            if (name == texture->GetName())
                return static_cast<Texture2D*>(texture);
        return nullptr;
    }

    static const std::uint8_t* Texel(Texture2D* texture, int x, int y)
    {
        const SharedTextureData* data = texture->GetImageData();
        const int bytes = TextureFormatBytesPerPixel(data->GetFormat());
        return data->GetLevelData(0, 0) + (static_cast<std::size_t>(y) * data->GetWidth() + x) * bytes;
    }
    static int Word(Texture2D* texture, int x, int y)
    {
        std::uint16_t word;
        std::memcpy(&word, Texel(texture, x, y), sizeof(word));
        return word;
    }
};

TEST_F(BuiltinTexturesTest, EveryTextureHasItsSizeFormatAndContents)
{
    InitializeBuiltinTextures();
    struct Case
    {
        const char* name;
        int width, height;
        TextureFormat format;
        int colorSpace;
        std::vector<std::uint8_t> firstTexel;
    };
    const Case cases[] = {
        {"MoxelNormalMap", 4, 4, 4, 0, {127, 127, 255, 127}},
        {"MoxelWhite", 4, 4, 4, 1, {255, 255, 255, 255}},
        {"MoxelBlack", 4, 4, 4, 1, {0, 0, 0, 0}},
        {"MoxelRandomRotation", 16, 16, 4, 0, {17, 192, 63, 17}},
        {"MoxelRed", 4, 4, 4, 1, {255, 0, 0, 0}},
        {"MoxelGrey", 4, 4, 4, 1, {127, 127, 127, 127}},
        {"MoxelGrayscaleRamp", 256, 2, 4, 0, {0, 0, 0, 0}},
        {"MoxelHalo", 64, 64, 1, 0, {0}},
        {"MoxelDefault2D", 16, 16, 4, 1, {128, 128, 128, 128}},
        {"MoxelDitherMask2D", 4, 64, 1, 0, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = Named(c.name);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), c.width);
        EXPECT_EQ(texture->GetDataHeight(), c.height);
        EXPECT_EQ(texture->GetTextureFormat(), c.format);
        EXPECT_EQ(texture->GetColorSpace(), c.colorSpace);
        EXPECT_EQ(texture->GetHideFlags(), std::string(c.name) == "MoxelDitherMask2D" ? 61 : 125);
        const std::uint8_t* texel = Texel(texture, 0, 0);
        EXPECT_EQ(std::vector<std::uint8_t>(texel, texel + c.firstTexel.size()), c.firstTexel);
    }
    EXPECT_TRUE(Named("MoxelRed")->HasMipMap());
    EXPECT_EQ(Named("MoxelGrayscaleRamp")->GetSettings().m_WrapV, 1);
    EXPECT_EQ(Texel(Named("MoxelGrayscaleRamp"), 200, 1)[2], 200);
    EXPECT_EQ(Named("MoxelWhite")->GetSettings().m_Aniso, 0);

    Texture2D* halo = GetHaloTexture();
    ASSERT_EQ(halo, Named("MoxelHalo"));
    EXPECT_EQ(*Texel(halo, 31, 31), 255) << "d = 2 (0.5 / 32)^2 rounds to 255";
    const float u = 16.5f / 32.0f;
    const float v = 0.5f / 32.0f;
    EXPECT_EQ(*Texel(halo, 48, 32), static_cast<int>((1.0f - (u * u + v * v)) * 255.0f + 0.5f));

    // The device samples format 9 (Alpha 16), so the look-ups hold 16-bit values.
    Texture2D* attenuation = GetAttenuationTexture();
    ASSERT_EQ(attenuation->GetTextureFormat(), 9);
    EXPECT_EQ(Word(attenuation, 0, 0), 65535);
    EXPECT_EQ(Word(attenuation, 512, 0), static_cast<int>(CalculateLightAttenuation(0.5f) * 65535.0f + 0.5f));
    EXPECT_EQ(Word(attenuation, 1023, 0), 0);

    Texture2D* roughness = Named("MoxelNHxRoughness");
    ASSERT_NE(roughness, nullptr);
    EXPECT_EQ(roughness->GetDataWidth(), 256);
    EXPECT_EQ(roughness->GetDataHeight(), 64);
    EXPECT_EQ(roughness->GetTextureFormat(), 9);
    EXPECT_EQ(Word(roughness, 255, 0), 0) << "the last column fades out below roughness 0.05";
    EXPECT_GT(Word(roughness, 255, 63), 0);
}

// The 16-bit walk hands out whole 16-bit texels in row order.
void NumberTexel(Texture2D&, std::uint8_t* texel, int x, int y, int width, int)
{
    const std::uint16_t word = static_cast<std::uint16_t>(y * width + x + 1000);
    std::memcpy(texel, &word, 2);
}

TEST_F(BuiltinTexturesTest, SixteenBitWalkStepsByWords)
{
    Texture2D* texture = MakeTexture(3, 2, kTexFormatRGB565, {});
    ASSERT_NE(texture, nullptr);
    FillTexturePixels16(*texture, &NumberTexel);
    for (int i = 0; i < 6; ++i)
    {
        std::uint16_t word;
        std::memcpy(&word, texture->GetImageData()->GetData() + 2 * i, 2);
        EXPECT_EQ(word, 1000 + i);
    }
}

TEST_F(BuiltinTexturesTest, DitherLevelsCountUpWithComplementsAbove)
{
    InitializeBuiltinTextures();
    Texture2D* dither = GetDitherMaskTexture2D();
    ASSERT_NE(dither, nullptr);
    EXPECT_EQ(dither->GetSettings().m_FilterMode, 0);
    const std::uint8_t* bytes = Texel(dither, 0, 0);
    for (int level = 0; level < 16; ++level)
    {
        int set = 0;
        for (int i = 0; i < 16; ++i)
        {
            const std::uint8_t value = bytes[level * 16 + i];
            EXPECT_TRUE(value == 0 || value == 255);
            set += value == 255;
            EXPECT_EQ(value, 255 - bytes[(15 - level) * 16 + i]) << "level " << level << " texel " << i;
        }
        EXPECT_EQ(set, level < 8 ? level : level + 1);
    }
    // Level 8, rows from y = 0: 0101 1011 0101 1010, texel x = 0 first.
    const std::uint8_t level8[16] = {0, 255, 0, 255, 255, 0, 255, 255, 0, 255, 0, 255, 255, 0, 255, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes + 128, bytes + 144),
              std::vector<std::uint8_t>(level8, level8 + 16));
}

TEST_F(BuiltinTexturesTest, DefaultsPerDimensionAndTheirBindings)
{
    InitializeBuiltinTextures();
    const TextureID default2D = Named("MoxelDefault2D")->GetTextureID();
    EXPECT_EQ(GetDefaultTextureIDForDimension(2), default2D);
    EXPECT_EQ(GetDefaultTextureIDForDimension(1), default2D);
    CubemapArray* cubeArray = GetDefaultCubeArrayTexture();
    ASSERT_NE(cubeArray, nullptr);
    EXPECT_EQ(GetDefaultTextureIDForDimension(6), cubeArray->GetTextureID());
    ColorRGBA32 face[1];
    ASSERT_TRUE(cubeArray->GetPixels32(1, face, 5, 0, 0));
    EXPECT_EQ(face[0], ColorRGBA32(128, 128, 128, 128));
    for (const int unsupported : {0, 7, -1})
        EXPECT_EQ(GetDefaultTextureIDForDimension(unsupported), 0) << unsupported;
    // The default cube, volume and array: one grey texel on every face, layer and element.
    const Texture* cube = Named("MoxelDefaultCube");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(GetDefaultTextureIDForDimension(4), cube->GetTextureID());
    ASSERT_FALSE(m_Device->cubeUploads.empty());
    for (const RecordingGfxDevice::CubeUpload& upload : m_Device->cubeUploads)
    {
        if (upload.texture != cube->GetTextureID())
            continue;
        EXPECT_EQ(upload.bytes, std::vector<std::uint8_t>(24, 128));
        EXPECT_EQ(upload.faceSize, 4u);
    }
    for (const int dimension : {3, 5})
    {
        SCOPED_TRACE(dimension);
        const TextureID id = GetDefaultTextureIDForDimension(dimension);
        ASSERT_NE(id, 0u);
        bool found = false;
        for (const RecordingGfxDevice::LayeredUpload& upload : m_Device->layeredUploads)
        {
            if (upload.texture != id)
                continue;
            found = true;
            EXPECT_EQ(upload.dimension, dimension);
            EXPECT_EQ(upload.bytes, std::vector<std::uint8_t>(4, 128));
        }
        EXPECT_TRUE(found);
    }

    EXPECT_EQ(GetDefaultTextureBinding(1)->textureID, 0) << "bound before entry 1 took entry 2's texture";
    EXPECT_EQ(GetDefaultTextureBinding(1)->dimension, 1);
    EXPECT_EQ(GetDefaultTextureBinding(2)->textureID, default2D);
    EXPECT_EQ(GetDefaultTextureBinding(6)->dimension, 6);
    EXPECT_EQ(GetDefaultTextureBinding(7), nullptr);
}

TEST_F(BuiltinTexturesTest, BuiltinPropertiesGetTheirTextures)
{
    BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    values.textures[1].requiredDimension = kTexDimCube;
    values.textures[0].reserved = 7;
    LogCapture log;
    InitializeBuiltinTextures();
    EXPECT_EQ(log.Messages(), std::vector<std::string>{
                                  "Error assigning 2D texture to cubemap texture property 'black': Dimensions must match"});
    EXPECT_EQ(values.changed, 1);
    const std::pair<int, const char*> bound[] = {
        {0, "MoxelWhite"},
        {1, "MoxelBlack"},
        {2, "MoxelRed"},
        {3, "MoxelGrey"},
        {4, "MoxelGrey"},
        {6, "MoxelGrayscaleRamp"},
        {7, "MoxelNormalMap"},
        {10, "MoxelBlack"},
        {12, "MoxelWhite"},
        {17, "MoxelDitherMask2D"},
        {18, "MoxelRandomRotation"},
        {19, "MoxelNHxRoughness"},
    };
    for (const auto& [slot, name] : bound)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(values.textures[slot].textureID, Named(name)->GetTextureID());
        EXPECT_EQ(values.textures[slot].dimension, 2);
        EXPECT_EQ(values.textures[slot].reserved, 0);
    }
    // The black cube serves "blackCube" and the first reflection probe, the 3-D dither mask the
    // cross-fade of levels of detail.
    const TextureID blackCube = GetBlackCubeTextureID();
    ASSERT_NE(blackCube, 0u);
    EXPECT_EQ(Named("MoxelBlackCube")->GetTextureID(), blackCube);
    for (const int slot : {8, 20})
    {
        EXPECT_EQ(values.textures[slot].textureID, blackCube);
        EXPECT_EQ(values.textures[slot].dimension, kTexDimCube);
    }
    ASSERT_NE(GetDitherMaskTexture3D(), nullptr);
    EXPECT_EQ(values.textures[16].textureID, GetDitherMaskTexture3D()->GetTextureID());
    EXPECT_EQ(values.textures[16].dimension, kTexDim3D);
    for (const int unbound : {21, 22})
        EXPECT_EQ(values.textures[unbound].textureID, 0) << unbound;
}

TEST_F(BuiltinTexturesTest, MadeOnceAndTheSameOnEveryStart)
{
    InitializeBuiltinTextures();
    const std::size_t live = GetInstanceIdMap()->GetLiveCount();
    const std::size_t uploads = m_Device->uploads.size();
    Texture2D* rotation = Named("MoxelRandomRotation");
    const std::vector<std::uint8_t> first(Texel(rotation, 0, 0), Texel(rotation, 0, 0) + 16 * 16 * 4);
    InitializeBuiltinTextures();
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), live);
    EXPECT_EQ(m_Device->uploads.size(), uploads);

    // Once every object is unloaded a new start makes them again, with the same texels.
    DestroyMadeObjects();
    EXPECT_EQ(GetWhiteTexture(), nullptr);
    m_Device->uploads.clear();
    m_Device->cubeArrayUploads.clear();
    m_Device->cubeUploads.clear();
    m_Device->layeredUploads.clear();
    InitializeBuiltinTextures();
    rotation = Named("MoxelRandomRotation");
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(Texel(rotation, 0, 0), Texel(rotation, 0, 0) + 16 * 16 * 4), first);
}
} // namespace
