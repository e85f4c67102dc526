#include "Runtime/ScriptBindings/GraphicsCopyBindings.h"

#include "Runtime/Graphics/TextureConversion.h"
#include "Runtime/Graphics/Textures/ScreenCapture.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Graphics/Textures/TextureCopy.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
Texture* TextureArgument(MonoObject* texture)
{
    return ScriptingOptionalObject<Texture>(texture);
}

void Graphics_CopyTexture_Full(MonoObject* source, MonoObject* destination)
{
    CopyTextureFull(TextureArgument(source), TextureArgument(destination));
}

void Graphics_CopyTexture_Slice_AllMips(MonoObject* source, int sourceElement, MonoObject* destination,
                                        int destinationElement)
{
    CopyTextureElementAllMips(TextureArgument(source), sourceElement, TextureArgument(destination),
                              destinationElement);
}

void Graphics_CopyTexture_Slice(MonoObject* source, int sourceElement, int sourceMip, MonoObject* destination,
                                int destinationElement, int destinationMip)
{
    CopyTextureElement(TextureArgument(source), sourceElement, sourceMip, TextureArgument(destination),
                       destinationElement, destinationMip);
}

void Graphics_CopyTexture_Region(MonoObject* source, int sourceElement, int sourceMip, int sourceX,
                                 int sourceY, int width, int height, MonoObject* destination,
                                 int destinationElement, int destinationMip, int destinationX,
                                 int destinationY)
{
    CopyTextureRegion(TextureArgument(source), sourceElement, sourceMip, sourceX, sourceY, width, height,
                      TextureArgument(destination), destinationElement, destinationMip, destinationX,
                      destinationY);
}

bool Graphics_ConvertTexture_Full(MonoObject* source, MonoObject* destination)
{
    return ConvertTextureFull(TextureArgument(source), TextureArgument(destination));
}

bool Graphics_ConvertTexture_Slice(MonoObject* source, int sourceElement, MonoObject* destination,
                                   int destinationElement)
{
    return ConvertTextureElement(TextureArgument(source), sourceElement, TextureArgument(destination),
                                 destinationElement);
}

void ScreenCapture_CaptureScreenshot(ScriptingStringPtr fileName, int superSize)
{
    core::string path;
    ScriptingStringToEngineString(path, fileName);
    RequestScreenshot(path, superSize);
}

const ScriptingInternalCall kGraphicsCopyCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Graphics::CopyTexture_Full", Graphics_CopyTexture_Full),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Graphics::CopyTexture_Slice_AllMips",
                            Graphics_CopyTexture_Slice_AllMips),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Graphics::CopyTexture_Slice", Graphics_CopyTexture_Slice),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Graphics::CopyTexture_Region", Graphics_CopyTexture_Region),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Graphics::ConvertTexture_Full", Graphics_ConvertTexture_Full),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Graphics::ConvertTexture_Slice", Graphics_ConvertTexture_Slice),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.ScreenCapture::CaptureScreenshot", ScreenCapture_CaptureScreenshot),
};
} // namespace

void RegisterGraphicsCopyBindings()
{
    RegisterScriptingInternalCalls(kGraphicsCopyCalls);
}
