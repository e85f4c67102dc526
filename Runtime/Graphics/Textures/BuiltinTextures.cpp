#include "Runtime/Graphics/Textures/BuiltinTextures.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ParameterBlob.h"
#include "Runtime/Graphics/Textures/Cubemap.h"
#include "Runtime/Graphics/Textures/CubemapArray.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Graphics/Textures/Texture2DArray.h"
#include "Runtime/Graphics/Textures/Texture3D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/LightAttenuation.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kDimensionCount = 7;
constexpr int kBuiltinHideFlags = 125;
constexpr int kOtherHideFlags = 61;
constexpr int kAwakeFromScript = 4;

// The built-ins by instance ID, so that their getters answer null once the objects are unloaded.
enum BuiltinIndex
{
    kNormalMap,
    kWhite,
    kBlack,
    kRandomRotation,
    kRed,
    kGrey,
    kGrayscaleRamp,
    kHalo,
    kAttenuation,
    kBlackCube,
    kDefault2D,
    kDefault3D,
    kDefault2DArray,
    kDefaultCubeArray,
    kDefaultCube,
    kDitherMask2D,
    kDitherMask3D,
    kNHxRoughness,
    kBuiltinCount
};
InstanceID s_Builtins[kBuiltinCount] = {};
TextureID s_DefaultTextures[kDimensionCount] = {};
BuiltinTextureSlot s_DefaultBindings[kDimensionCount] = {
    {0, 0, 1, 0, -1}, {0, 0, 1, 0, -1}, {0, 0, 1, 0, -1}, {0, 0, 1, 0, -1},
    {0, 0, 1, 0, -1}, {0, 0, 1, 0, -1}, {0, 0, 1, 0, -1},
};

template <class T>
T* Builtin(BuiltinIndex index)
{
    return static_cast<T*>(InstanceIDToObjectOfType(s_Builtins[index], TypeOf<T>()));
}

const char* DimensionName(int dimension)
{
    static const char* const kNames[kDimensionCount] = {"NONE",    "any",      "2D",       "3D",
                                                        "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension < kDimensionCount ? kNames[dimension] : "unknown";
}

// Binds a texture to a slot; a slot that asks for another dimension keeps the binding, reported.
void AssignSlot(BuiltinTextureSlot& slot, TextureID id, int dimension, const char* propertyName)
{
    slot.textureID = id;
    slot.dimension = dimension;
    if ((id != 0 || dimension != 0) && slot.requiredDimension != kTexDimAny &&
        slot.requiredDimension != dimension)
        ErrorString(
            FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                         DimensionName(dimension), DimensionName(slot.requiredDimension), propertyName)
                .c_str());
    slot.reserved = 0;
}

// v x 255 + 0.5 truncated, flooring negative sums.
int Quantize(float value, float scale)
{
    float sum = value * scale + 0.5f;
    if (sum < 0.0f)
        sum -= 0.99999994f;
    return static_cast<int>(sum);
}

std::uint8_t ToByte(float value)
{
    return static_cast<std::uint8_t>(Quantize(value, 255.0f));
}

std::uint16_t ToWord(float value)
{
    return static_cast<std::uint16_t>(Quantize(value, 65535.0f));
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

void StoreRGBA(std::uint8_t* texel, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    texel[0] = r;
    texel[1] = g;
    texel[2] = b;
    texel[3] = a;
}

// One value of a single-channel texture of 8 or 16 bits.
void StoreValue(Texture2D& texture, std::uint8_t* texel, float value)
{
    if (texture.GetTextureFormat() == kTexFormatAlpha16)
    {
        const std::uint16_t word = ToWord(value);
        std::memcpy(texel, &word, sizeof(word));
    }
    else
        *texel = ToByte(value);
}

// The generator of the random rotations, seeded with 0 for every start of the engine.
Rand s_RotationRandom;

void FillRandomRotation(Texture2D&, std::uint8_t* texel, int, int, int, int)
{
    const float angle = static_cast<float>(s_RotationRandom.Get() & 0x7FFFFFu) * 1.192093e-7f * 6.2831855f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const std::uint8_t r = ToByte(Clamp01(0.5f * c + 0.5f));
    StoreRGBA(texel, r, ToByte(Clamp01(0.5f - 0.5f * s)), ToByte(Clamp01(0.5f * s + 0.5f)), r);
}

void FillHalo(Texture2D&, std::uint8_t* texel, int x, int y, int width, int height)
{
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    const float u = (static_cast<float>(x - halfWidth) + 0.5f) / static_cast<float>(halfWidth);
    const float v = (static_cast<float>(y - halfHeight) + 0.5f) / static_cast<float>(halfHeight);
    const float d = u * u + v * v;
    *texel = d > 1.0f ? 0 : ToByte(1.0f - d);
}

void FillAttenuation(Texture2D& texture, std::uint8_t* texel, int x, int, int width, int)
{
    const float value =
        x < width - 1 ? CalculateLightAttenuation(static_cast<float>(x) / static_cast<float>(width)) : 0.0f;
    StoreValue(texture, texel, value);
}

void FillNHxRoughness(Texture2D& texture, std::uint8_t* texel, int x, int y, int width, int height)
{
    const float n = std::pow(static_cast<float>(x) / static_cast<float>(width - 1), 0.25f);
    const float r = static_cast<float>(y) / (static_cast<float>(height) - 0.5f);
    const float exponent = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    const float p = 0.25f * exponent * exponent;
    float v = Clamp01((p + 2.0f) / 6.2831855f * std::pow(n, p) / 445.72195f);
    if (v <= 0.0031308f)
        v *= 12.92f;
    else if (v < 1.0f)
        v = 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    if (r <= 0.05f && x >= width - 1)
        v *= r / 0.05f;
    StoreValue(texture, texel, v);
}

void FillGrayscaleRamp(Texture2D&, std::uint8_t* texel, int x, int, int, int)
{
    const std::uint8_t value = static_cast<std::uint8_t>(x);
    StoreRGBA(texel, value, value, value, value);
}

template <std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t A>
void FillColor(Texture2D&, std::uint8_t* texel, int, int, int, int)
{
    StoreRGBA(texel, R, G, B, A);
}

// The 16 dither levels of 4 x 4 texels, one bit per texel (bit x of row y), levels 8-15 the
// complements of levels 7-0.
constexpr std::uint8_t kDitherRows[8][4] = {
    {0x0, 0x0, 0x0, 0x0}, {0x1, 0x0, 0x0, 0x0}, {0x1, 0x0, 0x4, 0x0}, {0x1, 0x0, 0x5, 0x0},
    {0x5, 0x0, 0x5, 0x0}, {0x5, 0x2, 0x5, 0x0}, {0x5, 0x2, 0x5, 0x8}, {0x5, 0x2, 0x5, 0xA},
};

void FillDitherMask(std::uint8_t (&bytes)[256])
{
    for (int level = 0; level < 16; ++level)
        for (int row = 0; row < 4; ++row)
        {
            const std::uint8_t bits =
                level < 8 ? kDitherRows[level][row] : ~kDitherRows[15 - level][row] & 0xF;
            for (int x = 0; x < 4; ++x)
                bytes[(level * 4 + row) * 4 + x] = (bits >> x) & 1 ? 255 : 0;
        }
}

template <class T>
T* MakeObject(int hideFlags)
{
    T* object = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->AwakeFromLoad(kAwakeFromScript);
    object->SetHideFlags(hideFlags);
    return object;
}

void Clamp(Texture2D* texture)
{
    if (texture == nullptr)
        return;
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1;
    texture->ApplySettings();
}

void Remember(BuiltinIndex index, const Object* object)
{
    s_Builtins[index] = object != nullptr ? object->GetInstanceID() : 0;
}

void WalkTexels(Texture2D& texture, BuiltinTextureFill fill, int step)
{
    SharedTextureData* data = texture.GetWritableImageData();
    if (data == nullptr || data->GetData() == nullptr)
        return;
    // The walk covers the block's own level 0, which is what the device is given.
    const int width = data->GetWidth();
    const int height = data->GetHeight();
    if (step <= 0 || data->GetImageSize() < static_cast<std::uint64_t>(width) * height * step)
        return;
    std::uint8_t* texel = data->GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, texel += step)
            fill(texture, texel, x, y, width, height);
}
} // namespace

void FillTexturePixels(Texture2D& texture, BuiltinTextureFill fill)
{
    WalkTexels(texture, fill, TextureFormatBytesPerPixel(texture.GetTextureFormat()));
}

void FillTexturePixels16(Texture2D& texture, BuiltinTextureFill fill)
{
    WalkTexels(texture, fill, TextureFormatBytesPerPixel(texture.GetTextureFormat()) & ~1);
}

namespace
{
Texture2D* CreateFilled(const char* name, int width, int height, TextureFormat format,
                        BuiltinTextureFill fill, int colorSpace, bool mipmaps, bool words)
{
    Texture2D* texture = MakeObject<Texture2D>(kBuiltinHideFlags);
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, format, mipmaps ? kTextureCreateMipmaps : 0, 1, -1, 0))
        return texture;
    texture->SetColorSpaceNoApply(colorSpace);
    if (name != nullptr)
        texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    if (words)
        FillTexturePixels16(*texture, fill);
    else
        FillTexturePixels(*texture, fill);
    texture->Apply(mipmaps, false);
    return texture;
}
} // namespace

Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format,
                                  BuiltinTextureFill fill, int colorSpace, bool mipmaps)
{
    return CreateFilled(name, width, height, format, fill, colorSpace, mipmaps, false);
}

Texture2D* CreateBuiltinTexture2D16(const char* name, int width, int height, BuiltinTextureFill fill)
{
    return CreateFilled(name, width, height, kTexFormatAlpha16, fill, 0, false, true);
}

namespace
{
// A single-channel look-up of 16 bits where the device samples them, else of 8.
Texture2D* CreateLookup(const char* name, int width, int height, BuiltinTextureFill fill)
{
    const bool words = GetGraphicsCaps()->sampledFormatTable[kTexFormatAlpha16];
    Texture2D* texture = words ? CreateBuiltinTexture2D16(name, width, height, fill)
                             : CreateBuiltinTexture2D(name, width, height, kTexFormatAlpha8, fill, 0, false);
    Clamp(texture);
    return texture;
}

CubemapArray* CreateDefaultCubeArray()
{
    CubemapArray* array = MakeObject<CubemapArray>(kOtherHideFlags);
    if (array == nullptr)
        return nullptr;
    if (!array->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        return array;
    array->SetColorSpaceNoApply(1);
    array->SetName("MoxelDefaultCubeArray");
    const ColorRGBA32 grey(128, 128, 128, 128);
    for (int face = 0; face < 6; ++face)
        array->SetPixels32(1, &grey, face, 0, 0);
    array->Apply(false);
    return array;
}

// A 1 x 1 cube of one colour on every face, clamped, in colour space 1.
Cubemap* CreateSolidCube(const char* name, std::uint8_t value)
{
    Cubemap* cube = MakeObject<Cubemap>(kOtherHideFlags);
    if (cube == nullptr || !cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6))
        return cube;
    cube->SetColorSpaceNoApply(1);
    cube->SetName(name);
    const std::uint8_t color[4] = {value, value, value, value};
    if (SharedTextureData* data = cube->GetWritableImageData())
    {
        for (int face = 0; face < 6; ++face)
        {
            ImageReference view;
            if (data->GetImageReference(view, face, 0))
                view.ClearImage(color, 0xF);
        }
    }
    cube->Apply(false, false);
    return cube;
}

Texture3D* CreateDefault3D()
{
    Texture3D* volume = MakeObject<Texture3D>(kOtherHideFlags);
    if (volume == nullptr || !volume->AllocateStorage(1, 1, 1, kTexFormatRGBA32, false))
        return volume;
    volume->SetColorSpaceNoApply(1);
    volume->SetName("MoxelDefault3D");
    const ColorRGBA32 grey(128, 128, 128, 128);
    volume->SetPixels32(1, &grey, 0);
    volume->Apply(false);
    return volume;
}

Texture2DArray* CreateDefault2DArray()
{
    Texture2DArray* array = MakeObject<Texture2DArray>(kOtherHideFlags);
    if (array == nullptr || !array->AllocateStorage(1, 1, 1, kTexFormatRGBA32, false))
        return array;
    array->SetColorSpaceNoApply(1);
    array->SetName("MoxelDefault2DArray");
    const ColorRGBA32 grey(128, 128, 128, 128);
    array->SetPixels32(1, &grey, 0, 0);
    array->Apply(false);
    return array;
}

Texture2D* CreateDitherMask2D(const std::uint8_t (&bytes)[256])
{
    Texture2D* texture = MakeObject<Texture2D>(kOtherHideFlags);
    if (texture == nullptr || !texture->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1, 0))
        return texture;
    texture->SetName("MoxelDitherMask2D");
    texture->GetSettings().m_FilterMode = 0;
    texture->GetSettings().m_Aniso = 0;
    texture->ApplySettings();
    if (SharedTextureData* data = texture->GetWritableImageData();
        data != nullptr && data->GetData() != nullptr)
        std::memcpy(data->GetData(), bytes, sizeof(bytes));
    return texture;
}

// The 16 dither levels as depth slices of 4 x 4.
Texture3D* CreateDitherMask3D(const std::uint8_t (&bytes)[256])
{
    Texture3D* volume = MakeObject<Texture3D>(kOtherHideFlags);
    if (volume == nullptr || !volume->AllocateStorage(4, 4, 16, kTexFormatAlpha8, false))
        return volume;
    volume->SetName("MoxelDitherMask3D");
    volume->GetSettings().m_FilterMode = 0;
    volume->GetSettings().m_Aniso = 0;
    volume->ApplySettings();
    ColorRGBA32 texels[256];
    for (int i = 0; i < 256; ++i)
        texels[i] = ColorRGBA32(0, 0, 0, bytes[i]);
    volume->SetPixels32(256, texels, 0);
    volume->Apply(false);
    return volume;
}

TextureID IDOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : 0;
}

// The built-in texture properties 0-20 in order of their tagged ids and the texture each gets.
constexpr int kSlotTextures[21] = {
    kWhite,     kBlack,     kRed,   kGrey,         kGrey,           kGrayscaleRamp, kGrayscaleRamp,
    kNormalMap, kBlackCube, kBlack, kBlack,        kBlack,          kWhite,         kBlack,
    kBlack,     kBlack,     kDitherMask3D, kDitherMask2D, kRandomRotation, kNHxRoughness,  kBlackCube,
};

void BindBuiltinTextureProperties()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    for (int n = 0; n < 21; ++n)
    {
        const Texture* texture =
            kSlotTextures[n] >= 0 ? Builtin<Texture>(static_cast<BuiltinIndex>(kSlotTextures[n])) : nullptr;
        AssignSlot(values.textures[n], IDOf(texture), texture != nullptr ? texture->GetDimension() : 0,
                   GetBuiltinTexParamName(n));
        values.changed = 1;
    }
}
} // namespace

void InitializeBuiltinTextures()
{
    if (GetWhiteTexture() != nullptr)
        return;
    s_RotationRandom.SetSeed(0);
    for (TextureID& id : s_DefaultTextures)
        id = 0;
    const GraphicsCaps& caps = *GetGraphicsCaps();
    Remember(kNormalMap, CreateBuiltinTexture2D("MoxelNormalMap", 4, 4, kTexFormatRGBA32,
                                                &FillColor<127, 127, 255, 127>, 0, false));
    Remember(kWhite, CreateBuiltinTexture2D("MoxelWhite", 4, 4, kTexFormatRGBA32,
                                            &FillColor<255, 255, 255, 255>, 1, false));
    Remember(kBlack,
             CreateBuiltinTexture2D("MoxelBlack", 4, 4, kTexFormatRGBA32, &FillColor<0, 0, 0, 0>, 1, false));
    Remember(kRandomRotation, CreateBuiltinTexture2D("MoxelRandomRotation", 16, 16, kTexFormatRGBA32,
                                                     &FillRandomRotation, 0, false));
    Remember(kRed,
             CreateBuiltinTexture2D("MoxelRed", 4, 4, kTexFormatRGBA32, &FillColor<255, 0, 0, 0>, 1, true));
    Remember(kGrey, CreateBuiltinTexture2D("MoxelGrey", 4, 4, kTexFormatRGBA32,
                                           &FillColor<127, 127, 127, 127>, 1, false));
    Texture2D* ramp =
        CreateBuiltinTexture2D("MoxelGrayscaleRamp", 256, 2, kTexFormatRGBA32, &FillGrayscaleRamp, 0, false);
    Clamp(ramp);
    Remember(kGrayscaleRamp, ramp);
    Texture2D* halo = CreateBuiltinTexture2D("MoxelHalo", 64, 64, kTexFormatAlpha8, &FillHalo, 0, false);
    Clamp(halo);
    Remember(kHalo, halo);
    Remember(kAttenuation, CreateLookup("MoxelAttenuation", 1024, 1, &FillAttenuation));
    Remember(kBlackCube, CreateSolidCube("MoxelBlackCube", 0));

    Texture2D* default2D = CreateBuiltinTexture2D("MoxelDefault2D", 16, 16, kTexFormatRGBA32,
                                                  &FillColor<128, 128, 128, 128>, 1, false);
    Remember(kDefault2D, default2D);
    s_DefaultTextures[kTexDim2D] = IDOf(default2D);
    if (caps.has3DTextures)
    {
        Texture3D* volume = CreateDefault3D();
        Remember(kDefault3D, volume);
        s_DefaultTextures[kTexDim3D] = IDOf(volume);
    }
    if (caps.has2DArrayTextures)
    {
        Texture2DArray* array = CreateDefault2DArray();
        Remember(kDefault2DArray, array);
        s_DefaultTextures[kTexDim2DArray] = IDOf(array);
    }
    if (caps.hasCubeArrayTextures)
    {
        CubemapArray* array = CreateDefaultCubeArray();
        Remember(kDefaultCubeArray, array);
        s_DefaultTextures[kTexDimCubeArray] = IDOf(array);
    }
    Cubemap* defaultCube = CreateSolidCube("MoxelDefaultCube", 128);
    Remember(kDefaultCube, defaultCube);
    s_DefaultTextures[kTexDimCube] = IDOf(defaultCube);

    for (int dimension = 0; dimension < kDimensionCount; ++dimension)
    {
        BuiltinTextureSlot& binding = s_DefaultBindings[dimension];
        if (s_DefaultTextures[dimension] == 0 && dimension == 0)
        {
            binding.reserved = 0;
            continue;
        }
        AssignSlot(binding, s_DefaultTextures[dimension], dimension, "default TexEnvs");
    }

    std::uint8_t dither[256];
    FillDitherMask(dither);
    Texture2D* ditherMask = CreateDitherMask2D(dither);
    Remember(kDitherMask2D, ditherMask);
    if (caps.has3DTextures)
        Remember(kDitherMask3D, CreateDitherMask3D(dither));
    if (ditherMask != nullptr)
        ditherMask->Apply(true, false);
    Remember(kNHxRoughness, CreateLookup("MoxelNHxRoughness", 256, 64, &FillNHxRoughness));
    s_DefaultTextures[kTexDimAny] = s_DefaultTextures[kTexDim2D];
    BindBuiltinTextureProperties();
    SetDefaultTextureLookup(&GetDefaultTextureIDForDimension);
}

Texture2D* GetWhiteTexture()
{
    return Builtin<Texture2D>(kWhite);
}

Texture2D* GetBlackTexture()
{
    return Builtin<Texture2D>(kBlack);
}

Texture2D* GetHaloTexture()
{
    return Builtin<Texture2D>(kHalo);
}

Texture2D* GetAttenuationTexture()
{
    return Builtin<Texture2D>(kAttenuation);
}

Texture2D* GetDitherMaskTexture2D()
{
    return Builtin<Texture2D>(kDitherMask2D);
}

CubemapArray* GetDefaultCubeArrayTexture()
{
    return Builtin<CubemapArray>(kDefaultCubeArray);
}

Cubemap* GetBlackCubeTexture()
{
    return Builtin<Cubemap>(kBlackCube);
}

Texture3D* GetDitherMaskTexture3D()
{
    return Builtin<Texture3D>(kDitherMask3D);
}

TextureID GetBlackCubeTextureID()
{
    return IDOf(GetBlackCubeTexture());
}

TextureID GetBlackTextureID()
{
    return IDOf(GetBlackTexture());
}

TextureID GetDefaultTextureIDForDimension(int dimension)
{
    return dimension >= 0 && dimension < kDimensionCount ? s_DefaultTextures[dimension] : 0;
}

const BuiltinTextureSlot* GetDefaultTextureBinding(int dimension)
{
    return dimension >= 0 && dimension < kDimensionCount ? &s_DefaultBindings[dimension] : nullptr;
}
