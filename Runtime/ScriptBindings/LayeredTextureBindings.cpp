#include "Runtime/ScriptBindings/LayeredTextureBindings.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Textures/Texture2DArray.h"
#include "Runtime/Graphics/Textures/Texture3D.h"
#include "Runtime/Graphics/Textures/TexturePixelBlock.h"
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

// A new texture of class T sized by allocate, bound to self and awakened; failure raises message.
template <class T, class Allocate>
T* CreateForScript(ScriptingObjectPtr self, const char* message, Allocate allocate)
{
    RaiseNullReferenceIfNull(self);
    auto* texture = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        RaiseMoxelException(message);
    texture->Reset();
    if (!allocate(*texture))
    {
        DeleteObject(texture);
        RaiseMoxelException(message);
    }
    return texture;
}

void BindAndAwake(ScriptingObjectPtr self, Texture& texture)
{
    CreateScriptingWrapperForObject(self, &texture);
    texture.AwakeFromLoad(kAwakeFromScript);
}

std::uint32_t LevelPixels(int width, int height, int depth, int mip)
{
    return static_cast<std::uint32_t>(MipLevelSize(width, mip)) * static_cast<std::uint32_t>(MipLevelSize(height, mip)) *
           static_cast<std::uint32_t>(MipLevelSize(depth, mip));
}

template <class T>
void ApplyFromScript(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    T& texture = ReadableScriptTexture<T>(self);
    if (makeNoLongerReadable)
        texture.MakeNoLongerReadable();
    texture.Apply(updateMipmaps);
}

void Texture2DArray_Internal_Create(ScriptingObjectPtr self, int width, int height, int depth, int format,
                                    bool mipmap, bool linear)
{
    Texture2DArray* array = CreateForScript<Texture2DArray>(
        self, "Failed to create 2D array texture because of invalid parameters.",
        [&](Texture2DArray& created) { return created.AllocateStorage(width, height, depth, format, mipmap); });
    array->SetColorSpace(linear ? 0 : 1);
    BindAndAwake(self, *array);
}

int Texture2DArray_get_depth(ScriptingObjectPtr self)
{
    return ScriptingSelf<Texture2DArray>(self).GetSliceCount();
}

int Texture2DArray_get_format(ScriptingObjectPtr self)
{
    return ScriptingSelf<Texture2DArray>(self).GetTextureFormat();
}

void Texture2DArray_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int element, int mip)
{
    int count = 0;
    const ColorRGBAf* values = ScriptColorElements<ColorRGBAf>(colors, count);
    ReadableScriptTexture<Texture2DArray>(self).SetPixels(count, values, element, mip);
}

void Texture2DArray_SetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, int element, int mip)
{
    int count = 0;
    const ColorRGBA32* values = ScriptColorElements<ColorRGBA32>(colors, count);
    ReadableScriptTexture<Texture2DArray>(self).SetPixels32(count, values, element, mip);
}

// The arrays' reads give an array of the level's size even when the read is refused (reported).
ScriptingArrayPtr Texture2DArray_GetPixels(ScriptingObjectPtr self, int element, int mip)
{
    Texture2DArray& array = ReadableScriptTexture<Texture2DArray>(self);
    return NewScriptColorArray<ColorRGBAf>(
        GetCommonScriptingClasses()->color, LevelPixels(array.GetDataWidth(), array.GetDataHeight(), 1, mip), false,
        [&](int count, ColorRGBAf* colors) { return array.GetPixels(count, colors, element, mip); });
}

ScriptingArrayPtr Texture2DArray_GetPixels32(ScriptingObjectPtr self, int element, int mip)
{
    Texture2DArray& array = ReadableScriptTexture<Texture2DArray>(self);
    return NewScriptColorArray<ColorRGBA32>(
        GetCommonScriptingClasses()->color32, LevelPixels(array.GetDataWidth(), array.GetDataHeight(), 1, mip),
        false, [&](int count, ColorRGBA32* colors) { return array.GetPixels32(count, colors, element, mip); });
}

void Texture3D_Internal_Create(ScriptingObjectPtr self, int width, int height, int depth, int format, bool mipmap)
{
    Texture3D* volume = CreateForScript<Texture3D>(
        self, "Failed to create texture because of invalid parameters.",
        [&](Texture3D& created) { return created.AllocateStorage(width, height, depth, format, mipmap); });
    BindAndAwake(self, *volume);
}

int Texture3D_get_depth(ScriptingObjectPtr self)
{
    return ScriptingSelf<Texture3D>(self).GetSliceCount();
}

int Texture3D_get_format(ScriptingObjectPtr self)
{
    return ScriptingSelf<Texture3D>(self).GetTextureFormat();
}

void Texture3D_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int mip)
{
    int count = 0;
    const ColorRGBAf* values = ScriptColorElements<ColorRGBAf>(colors, count);
    ReadableScriptTexture<Texture3D>(self).SetPixels(count, values, mip);
}

void Texture3D_SetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, int mip)
{
    int count = 0;
    const ColorRGBA32* values = ScriptColorElements<ColorRGBA32>(colors, count);
    ReadableScriptTexture<Texture3D>(self).SetPixels32(count, values, mip);
}

std::uint32_t VolumeLevelPixels(const Texture3D& volume, int mip)
{
    return LevelPixels(volume.GetDataWidth(), volume.GetDataHeight(), volume.GetSliceCount(), mip);
}

ScriptingArrayPtr Texture3D_GetPixels(ScriptingObjectPtr self, int mip)
{
    Texture3D& volume = ReadableScriptTexture<Texture3D>(self);
    return NewScriptColorArray<ColorRGBAf>(GetCommonScriptingClasses()->color, VolumeLevelPixels(volume, mip), false,
                                           [&](int count, ColorRGBAf* colors)
                                           { return volume.GetPixels(count, colors, mip); });
}

ScriptingArrayPtr Texture3D_GetPixels32(ScriptingObjectPtr self, int mip)
{
    Texture3D& volume = ReadableScriptTexture<Texture3D>(self);
    return NewScriptColorArray<ColorRGBA32>(GetCommonScriptingClasses()->color32, VolumeLevelPixels(volume, mip),
                                            false, [&](int count, ColorRGBA32* colors)
                                            { return volume.GetPixels32(count, colors, mip); });
}

const ScriptingInternalCall kLayeredTextureCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2DArray::Internal_Create", Texture2DArray_Internal_Create),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2DArray::get_depth", Texture2DArray_get_depth),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2DArray::get_format", Texture2DArray_get_format),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2DArray::SetPixels", Texture2DArray_SetPixels),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2DArray::SetPixels32", Texture2DArray_SetPixels32),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2DArray::GetPixels", Texture2DArray_GetPixels),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2DArray::GetPixels32", Texture2DArray_GetPixels32),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2DArray::Apply", ApplyFromScript<Texture2DArray>),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture3D::Internal_Create", Texture3D_Internal_Create),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture3D::get_depth", Texture3D_get_depth),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture3D::get_format", Texture3D_get_format),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture3D::SetPixels", Texture3D_SetPixels),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture3D::SetPixels32", Texture3D_SetPixels32),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture3D::GetPixels", Texture3D_GetPixels),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture3D::GetPixels32", Texture3D_GetPixels32),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture3D::Apply", ApplyFromScript<Texture3D>),
};
} // namespace

void RegisterLayeredTextureBindings()
{
    RegisterScriptingInternalCalls(kLayeredTextureCalls);
}
