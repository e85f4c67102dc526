#include "Runtime/ScriptBindings/Texture2DPixelBindings.h"

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"

namespace
{
// Pixel calls need a texture scripts may still read.
Texture2D& Readable(ScriptingObjectPtr self)
{
    Texture2D& texture = ScriptingSelf<Texture2D>(self);
    if (!texture.IsReadable())
        RaiseMoxelException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            texture.GetName());
    return texture;
}

ColorRGBAf* ColorAt(ScriptingArrayPtr array, int index)
{
    return static_cast<ColorRGBAf*>(GetScriptingArrayElementAddress(array, index, sizeof(ColorRGBAf)));
}

void Texture2D_INTERNAL_CALL_GetPixel(ScriptingObjectPtr self, int x, int y, ColorRGBAf* value)
{
    const ColorRGBAf color = Readable(self).GetPixel(0, x, y);
    if (value != nullptr)
        *value = color;
}

void Texture2D_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBAf* value)
{
    const ColorRGBAf color = Readable(self).GetPixelBilinear(0, u, v);
    if (value != nullptr)
        *value = color;
}

void Texture2D_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int x, int y, const ColorRGBAf* color)
{
    RaiseNullReferenceIfNull(color);
    Readable(self).SetPixel(0, x, y, *color);
}

// A refused rectangle (already logged) gives an empty array. Storage is taken only for rectangles
// no larger than level 0; any other is refused by the checks before a colour is written.
ScriptingArrayPtr Texture2D_GetPixels(ScriptingObjectPtr self, int x, int y, int blockWidth, int blockHeight,
                                      int miplevel)
{
    const Texture2D& texture = Readable(self);
    const bool fits = blockWidth > 0 && blockHeight > 0 && blockWidth <= texture.GetDataWidth() &&
                      blockHeight <= texture.GetDataHeight();
    dynamic_array<ColorRGBAf> colors(fits ? static_cast<std::size_t>(blockWidth) * blockHeight : 0, kMemTempAlloc);
    ColorRGBAf unused;
    const bool read =
        texture.GetPixels(x, y, blockWidth, blockHeight, miplevel, fits ? colors.data() : &unused) && fits;
    const std::uint32_t length = read ? static_cast<std::uint32_t>(colors.size()) : 0;
    ScriptingArrayPtr result = NewScriptingArray(GetCommonScriptingClasses()->color, sizeof(ColorRGBAf), length);
    for (std::uint32_t i = 0; i < length; ++i)
        *ColorAt(result, static_cast<int>(i)) = colors[i];
    return result;
}

void Texture2D_SetPixels(ScriptingObjectPtr self, int x, int y, int blockWidth, int blockHeight,
                         ScriptingArrayPtr colors, int miplevel)
{
    Texture2D& texture = Readable(self);
    if (colors == nullptr)
        RaiseArgumentNullException("colors");
    const std::uint32_t length = GetArrayLength(colors);
    const int count = length > INT32_MAX ? INT32_MAX : static_cast<int>(length);
    texture.SetPixels(x, y, blockWidth, blockHeight, count != 0 ? ColorAt(colors, 0) : nullptr, count, miplevel);
}

const ScriptingInternalCall kTexture2DPixelCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2D::INTERNAL_CALL_GetPixel", Texture2D_INTERNAL_CALL_GetPixel),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear",
                            Texture2D_INTERNAL_CALL_GetPixelBilinear),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2D::INTERNAL_CALL_SetPixel", Texture2D_INTERNAL_CALL_SetPixel),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2D::GetPixels", Texture2D_GetPixels),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2D::SetPixels", Texture2D_SetPixels),
};
} // namespace

void RegisterTexture2DPixelBindings()
{
    RegisterScriptingInternalCalls(kTexture2DPixelCalls);
}
