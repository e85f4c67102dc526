#include "Runtime/ScriptBindings/CubemapBindings.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Textures/Cubemap.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ScriptBindings/TexturePixelBindingSupport.h"

namespace
{
constexpr int kAwakeFromScript = 4;

Cubemap& Self(ScriptingObjectPtr self)
{
    return ScriptingSelf<Cubemap>(self);
}

Cubemap& Readable(ScriptingObjectPtr self)
{
    return ReadableScriptTexture<Cubemap>(self);
}

int LevelSide(const Cubemap& cube, int mip)
{
    return mip >= 0 && mip < 31 ? std::max(1, cube.GetDataWidth() >> mip) : 1;
}

void Cubemap_Internal_Create(ScriptingObjectPtr self, int size, int format, bool mipmap, std::intptr_t nativeTexture)
{
    RaiseNullReferenceIfNull(self);
    auto* cube = static_cast<Cubemap*>(ProduceObject(TypeOf<Cubemap>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (cube == nullptr)
        RaiseMoxelException("Failed to create texture because of invalid parameters.");
    cube->Reset();
    if (!cube->InitTexture(size, size, static_cast<TextureFormat>(format), mipmap ? kTextureCreateMipmaps : 0, 6, -1,
                           nativeTexture))
    {
        DeleteObject(cube);
        RaiseMoxelException("Failed to create texture because of invalid parameters.");
    }
    cube->AwakeFromLoad(kAwakeFromScript);
    CreateScriptingWrapperForObject(self, cube);
}

int Cubemap_get_mipmapCount(ScriptingObjectPtr self)
{
    return Self(self).CountMipmaps();
}

int Cubemap_get_format(ScriptingObjectPtr self)
{
    return Self(self).GetTextureFormat();
}

void Cubemap_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int face, int x, int y, const ColorRGBAf* color)
{
    RaiseNullReferenceIfNull(color);
    Readable(self).SetPixel(face, x, y, *color);
}

void Cubemap_INTERNAL_CALL_GetPixel(ScriptingObjectPtr self, int face, int x, int y, ColorRGBAf* value)
{
    const ColorRGBAf color = Readable(self).GetPixel(face, x, y);
    if (value != nullptr)
        *value = color;
}

// The whole level of the face; a refused read (reported) gives null.
ScriptingArrayPtr Cubemap_GetPixels(ScriptingObjectPtr self, int face, int mip)
{
    Cubemap& cube = Readable(self);
    const int side = LevelSide(cube, mip);
    const std::uint32_t count = static_cast<std::uint32_t>(side) * static_cast<std::uint32_t>(side);
    return NewScriptColorArray<ColorRGBAf>(GetCommonScriptingClasses()->color, count, true,
                                           [&](int, ColorRGBAf* colors)
                                           { return cube.GetPixels(0, 0, side, side, mip, colors, face); });
}

void Cubemap_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int face, int mip)
{
    Cubemap& cube = Readable(self);
    if (colors == nullptr)
        RaiseArgumentNullException("colors");
    int count = 0;
    const ColorRGBAf* values = ScriptColorElements<ColorRGBAf>(colors, count);
    const int side = LevelSide(cube, mip);
    cube.SetPixels(0, 0, side, side, values, count, mip, face);
}

void Cubemap_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    Readable(self).Apply(updateMipmaps, makeNoLongerReadable);
}

void Cubemap_SmoothEdges(ScriptingObjectPtr self, int width)
{
    Readable(self).SmoothEdges(width);
}

const ScriptingInternalCall kCubemapCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cubemap::Internal_Create", Cubemap_Internal_Create),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cubemap::get_mipmapCount", Cubemap_get_mipmapCount),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cubemap::get_format", Cubemap_get_format),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cubemap::INTERNAL_CALL_SetPixel", Cubemap_INTERNAL_CALL_SetPixel),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cubemap::INTERNAL_CALL_GetPixel", Cubemap_INTERNAL_CALL_GetPixel),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cubemap::GetPixels", Cubemap_GetPixels),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cubemap::SetPixels", Cubemap_SetPixels),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cubemap::Apply", Cubemap_Apply),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cubemap::SmoothEdges", Cubemap_SmoothEdges),
};
} // namespace

void RegisterCubemapBindings()
{
    RegisterScriptingInternalCalls(kCubemapCalls);
}
