#include "Runtime/ScriptBindings/CubemapArrayBindings.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Textures/CubemapArray.h"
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

CubemapArray& Self(ScriptingObjectPtr self)
{
    return ScriptingSelf<CubemapArray>(self);
}

CubemapArray& Readable(ScriptingObjectPtr self)
{
    return ReadableScriptTexture<CubemapArray>(self);
}

void CubemapArray_Internal_Create(ScriptingObjectPtr self, int faceSize, int cubemapCount, int format,
                                  bool mipChain, bool linear)
{
    RaiseNullReferenceIfNull(self);
    auto* array = static_cast<CubemapArray*>(
        ProduceObject(TypeOf<CubemapArray>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (array == nullptr)
        RaiseMoxelException("Failed to create cubemap array texture because of invalid parameters.");
    array->Reset();
    if (!array->InitTexture(faceSize, faceSize, cubemapCount, format, mipChain))
    {
        DeleteObject(array);
        RaiseMoxelException("Failed to create cubemap array texture because of invalid parameters.");
    }
    array->SetColorSpace(linear ? 0 : 1);
    array->AwakeFromLoad(kAwakeFromScript);
    CreateScriptingWrapperForObject(self, array);
}

int CubemapArray_get_cubemapCount(ScriptingObjectPtr self)
{
    return Self(self).GetCubemapCount();
}

int CubemapArray_get_format(ScriptingObjectPtr self)
{
    return Self(self).GetTextureFormat();
}

void CubemapArray_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int face, int element, int mip)
{
    int count = 0;
    const ColorRGBAf* values = ScriptColorElements<ColorRGBAf>(colors, count);
    Readable(self).SetPixels(count, values, face, element, mip);
}

void CubemapArray_SetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, int face, int element,
                              int mip)
{
    int count = 0;
    const ColorRGBA32* values = ScriptColorElements<ColorRGBA32>(colors, count);
    Readable(self).SetPixels32(count, values, face, element, mip);
}

// A new array of the level's s x s colours; null when the read is refused (reported).
template <class Color, class Read>
ScriptingArrayPtr ReadLevel(CubemapArray& array, ScriptingClassPtr klass, int mip, Read read)
{
    const int size = mip >= 0 && mip < 31 ? std::max(1, array.GetDataWidth() >> mip) : 1;
    const std::uint32_t count = static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(size);
    return NewScriptColorArray<Color>(klass, count, true, read);
}

ScriptingArrayPtr CubemapArray_GetPixels(ScriptingObjectPtr self, int face, int element, int mip)
{
    CubemapArray& array = Readable(self);
    return ReadLevel<ColorRGBAf>(array, GetCommonScriptingClasses()->color, mip,
                                 [&](int count, ColorRGBAf* colors)
                                 { return array.GetPixels(count, colors, face, element, mip); });
}

ScriptingArrayPtr CubemapArray_GetPixels32(ScriptingObjectPtr self, int face, int element, int mip)
{
    CubemapArray& array = Readable(self);
    return ReadLevel<ColorRGBA32>(array, GetCommonScriptingClasses()->color32, mip,
                                  [&](int count, ColorRGBA32* colors)
                                  { return array.GetPixels32(count, colors, face, element, mip); });
}

void CubemapArray_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    CubemapArray& array = Readable(self);
    if (makeNoLongerReadable)
        array.MakeNoLongerReadable();
    array.Apply(updateMipmaps);
}

const ScriptingInternalCall kCubemapArrayCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.CubemapArray::Internal_Create", CubemapArray_Internal_Create),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.CubemapArray::get_cubemapCount", CubemapArray_get_cubemapCount),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.CubemapArray::get_format", CubemapArray_get_format),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.CubemapArray::SetPixels", CubemapArray_SetPixels),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.CubemapArray::SetPixels32", CubemapArray_SetPixels32),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.CubemapArray::GetPixels", CubemapArray_GetPixels),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.CubemapArray::GetPixels32", CubemapArray_GetPixels32),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.CubemapArray::Apply", CubemapArray_Apply),
};
} // namespace

void RegisterCubemapArrayBindings()
{
    RegisterScriptingInternalCalls(kCubemapArrayCalls);
}
