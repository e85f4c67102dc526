#include "Runtime/ScriptBindings/ImageConversionBindings.h"

#include <cstring>

#include "Runtime/Graphics/Textures/ImageConversion.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"

namespace
{
MonoArray* EncodeToByteArray(MonoObject* textureObject, ImageEncodeFormat format, int argument)
{
    Texture2D& texture = ScriptingObjectArgument<Texture2D>(textureObject);
    if (!texture.IsReadable())
        RaiseMoxelException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            texture.GetName());
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    if (!EncodeTexture2D(texture, bytes, format, argument) || bytes.size() > UINT32_MAX)
        return nullptr;
    MonoArray* array =
        NewScriptingArray(GetCorlibScriptingClasses().byte, 1, static_cast<std::uint32_t>(bytes.size()));
    if (array != nullptr && !bytes.empty())
        std::memcpy(GetScriptingArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

MonoArray* ImageConversion_EncodeToPNG(MonoObject* texture)
{
    return EncodeToByteArray(texture, kImageEncodePNG, 0);
}

MonoArray* ImageConversion_EncodeToJPG(MonoObject* texture, int quality)
{
    const int clamped = quality < 0 ? 0 : quality > 100 ? 100 : quality;
    return EncodeToByteArray(texture, kImageEncodeJPG, clamped);
}

MonoArray* ImageConversion_EncodeToEXR(MonoObject* texture, int flags)
{
    return EncodeToByteArray(texture, kImageEncodeEXR, flags);
}

bool ImageConversion_LoadImage(MonoObject* textureObject, MonoArray* data, bool markNonReadable)
{
    Texture2D& texture = ScriptingObjectArgument<Texture2D>(textureObject);
    const std::uint32_t size = GetArrayLength(data);
    const void* bytes = size != 0 ? GetScriptingArrayElementAddress(data, 0, 1) : nullptr;
    return LoadImageIntoTextureAndUpload(texture, bytes, size, markNonReadable);
}

const ScriptingInternalCall kImageConversionCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.ImageConversion::EncodeToPNG", ImageConversion_EncodeToPNG),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.ImageConversion::EncodeToJPG", ImageConversion_EncodeToJPG),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.ImageConversion::EncodeToEXR", ImageConversion_EncodeToEXR),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.ImageConversion::LoadImage", ImageConversion_LoadImage),
};
} // namespace

void RegisterImageConversionBindings()
{
    RegisterScriptingInternalCalls(kImageConversionCalls);
}
