#include "Runtime/Graphics/TextureConversion.h"

#include <cstdint>

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Textures/Cubemap.h"
#include "Runtime/Graphics/Textures/CubemapArray.h"
#include "Runtime/Graphics/Textures/Texture2DArray.h"
#include "Runtime/Graphics/Textures/Texture3D.h"
#include "Runtime/Graphics/Textures/TextureCopy.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Bit of the capabilities' copy support: copies from render textures into textures.
constexpr int kCopyRenderTextureToTexture = 16;
constexpr int kCubeFaceCount = 6;

// The destination's texture format: the 2-D family's (cubes included), the stored one of arrays,
// cube arrays and volumes, -1 for any other class.
int DestinationTextureFormat(const Texture& destination)
{
    if (destination.IsDerivedFrom<Texture2D>())
        return static_cast<const Texture2D&>(destination).GetTextureFormat();
    if (destination.IsDerivedFrom<Texture2DArray>())
        return static_cast<const Texture2DArray&>(destination).GetTextureFormat();
    if (destination.IsDerivedFrom<CubemapArray>())
        return static_cast<const CubemapArray&>(destination).GetTextureFormat();
    if (destination.IsDerivedFrom<Texture3D>())
        return static_cast<const Texture3D&>(destination).GetTextureFormat();
    return -1;
}

// The checks ConvertTextureFull and ConvertTextureElement share before the temporary is taken.
bool CheckConversionAllowed(Texture* source, Texture* destination)
{
    if ((GetGraphicsCaps()->copyTextureSupport & kCopyRenderTextureToTexture) == 0)
    {
        ErrorString("Graphics.ConvertTexture is not supported on the target device.");
        return false;
    }
    if (destination != nullptr && destination->IsDerivedFrom<RenderTexture>())
    {
        ErrorStringObject("Graphics.ConvertTexture called with a RenderTexture destination.  Please use "
                          "Graphics.Blit instead.",
                          source != nullptr ? source->GetInstanceID() : 0);
        return false;
    }
    return CheckCopyTexturesNotNull(source, destination);
}

// Draws face of the cube source into the same face of the cube temporary.
bool DrawCubeFace(ShaderPassContext& context, Material& material, Texture& source, RenderTexture& temporary,
                  int face)
{
    static const int faceIndex = PropertyNameToID("_faceIndex");
    context.properties.SetFloat(faceIndex, 0, static_cast<float>(face));
    if (!RenderTexture::SetActive(&temporary, 0, face, 0, 0))
        return false;
    ImageFilters::Blit(context, &source, &temporary, 0, &material, 0, 0, -1, Vector2f(1.0f, 1.0f),
                       Vector2f(0.0f, 0.0f));
    return true;
}

// Fills the temporary from the source; false (reported) when the types cannot be converted.
bool FillTemporary(Texture& source, int sourceElement, Texture& destination, RenderTexture& temporary)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return false;
    if (!source.IsDerivedFrom<Cubemap>())
    {
        // Only a 2-D image can be drawn by the default blit (it samples a 2-D texture).
        if (source.GetDimension() == kTexDim2D)
            return ImageFilters::BlitDefault(*context, &source, &temporary);
    }
    else if (destination.IsDerivedFrom<Cubemap>() || destination.IsDerivedFrom<CubemapArray>())
    {
        Material* material = GetConvertTextureMaterial();
        if (material == nullptr)
            return false;
        if (destination.IsDerivedFrom<CubemapArray>())
            return DrawCubeFace(*context, *material, source, temporary, sourceElement);
        for (int face = 0; face < kCubeFaceCount; ++face)
            if (!DrawCubeFace(*context, *material, source, temporary, face))
                return false;
        return true;
    }
    ErrorStringObject(FormatString("Graphics.ConvertTexture called with unsupported source and destination texture "
                                   "types (src=%i dst=%i)",
                                   source.GetDimension(), destination.GetDimension())
                          .c_str(),
                      source.GetInstanceID());
    return false;
}
} // namespace

int ConvertTextureRenderFormat(int textureFormat)
{
    switch (textureFormat)
    {
        case 2: return 5;
        case 3:
        case 4:
        case 5: return 0;
        case 6: return 2;
        case 7: return 4;
        case 13: return 5;
        case 15: return 15;
        case 16: return 13;
        case 17: return 2;
        case 18: return 14;
        case 19: return 12;
        case 20: return 11;
        case 62: return 25;
        case 63: return 16;
        default: return -1;
    }
}

RenderTexture* ConvertTextureToTemporary(Texture* source, int sourceElement, Texture* destination,
                                         int destinationElement)
{
    if (!CheckCopyTexturesNotNull(source, destination) ||
        !ValidateCopyTextureElements(*source, sourceElement, 0, *destination, destinationElement, 0))
        return nullptr;
    const int textureFormat = DestinationTextureFormat(*destination);
    const int renderFormat = ConvertTextureRenderFormat(textureFormat);
    if (renderFormat < 0 || renderFormat >= kRenderTextureFormatCount ||
        !GetGraphicsCaps()->renderFormatTable[renderFormat])
    {
        ErrorStringObject(FormatString("Unsupported destination format in Graphics.ConvertTexture (%i). This is "
                                       "likely because the device does not support this format as a "
                                       "rendertarget format.",
                                       textureFormat)
                              .c_str(),
                          source->GetInstanceID());
        return nullptr;
    }
    const bool cube = source->IsDerivedFrom<Cubemap>() &&
                      (destination->IsDerivedFrom<Cubemap>() || destination->IsDerivedFrom<CubemapArray>());
    RenderTexture* temporary = GetTempRenderTextureWithParams(
        destination->GetDataWidth(), destination->GetDataHeight(), kRTDepthNone, renderFormat,
        kTempRTCreateOnUse | (cube ? kTempRTCube : 0u), 1, 1, 0);
    if (temporary == nullptr)
        return nullptr;
    if (temporary->GetMipMap() != destination->HasMipMap())
    {
        if (temporary->IsCreated())
            temporary->Release();
        temporary->SetMipMap(destination->HasMipMap());
        temporary->SetAutoGenerateMips(false);
    }
    // The caller's render target is bound again once the temporary is drawn.
    RenderTexture* previous = RenderTexture::GetActive(0);
    const bool filled = FillTemporary(*source, sourceElement, *destination, *temporary);
    RenderTexture::SetActive(previous);
    if (!filled)
    {
        ReleaseTempRenderTexture(temporary);
        return nullptr;
    }
    return temporary;
}

bool ConvertTextureFull(Texture* source, Texture* destination)
{
    if (!CheckConversionAllowed(source, destination))
        return false;
    if (source->GetDimension() != destination->GetDimension())
    {
        ErrorStringObject(FormatString("Graphics.ConvertTexture called with mismatched texture types (src=%i dst=%i)",
                                       source->GetDimension(), destination->GetDimension())
                              .c_str(),
                          source->GetInstanceID());
        return false;
    }
    RenderTexture* temporary = ConvertTextureToTemporary(source, 0, destination, 0);
    if (temporary == nullptr)
        return false;
    if (destination->HasMipMap())
        temporary->GenerateMips();
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
        device->CopyTexture(temporary->GetTextureID(), destination->GetTextureID());
    ReleaseTempRenderTexture(temporary);
    return true;
}

bool ConvertTextureElement(Texture* source, int sourceElement, Texture* destination, int destinationElement)
{
    if (!CheckConversionAllowed(source, destination))
        return false;
    RenderTexture* temporary = ConvertTextureToTemporary(source, sourceElement, destination, destinationElement);
    if (temporary == nullptr)
        return false;
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (destination->HasMipMap())
    {
        temporary->GenerateMips();
        const int mipCount = temporary->CountMipmaps();
        for (int mip = 0; device != nullptr && mip < mipCount; ++mip)
            device->CopyTextureElement(temporary->GetTextureID(), sourceElement, mip, mipCount,
                                       destination->GetTextureID(), destinationElement, mip, mipCount);
    }
    else if (device != nullptr)
        device->CopyTextureElement(temporary->GetTextureID(), sourceElement, 0, 1, destination->GetTextureID(),
                                   destinationElement, 0, 1);
    ReleaseTempRenderTexture(temporary);
    return true;
}
