#include "Runtime/ScriptBindings/SparseTextureBindings.h"

#include <cstdint>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Textures/SparseTexture.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ScriptBindings/TexturePixelBindingSupport.h"

namespace
{
constexpr int kAwakeFromScript = 4;

SparseTexture& Self(ScriptingObjectPtr self)
{
    return ScriptingSelf<SparseTexture>(self);
}

// The elements of a script array and their count; a null array gives null and 0, an empty one a
// pointer to nothing (so that it counts as too little data, not as a release).
template <class Element>
const Element* Elements(ScriptingArrayPtr array, int& count)
{
    static const Element kNothing{};
    if (array == nullptr)
    {
        count = 0;
        return nullptr;
    }
    const Element* elements = ScriptColorElements<Element>(array, count);
    return elements != nullptr ? elements : &kNothing;
}

void SparseTexture_Internal_Create(ScriptingObjectPtr self, int width, int height, int format, int mipCount,
                                   bool linear)
{
    RaiseNullReferenceIfNull(self);
    auto* texture = static_cast<SparseTexture*>(
        ProduceObject(TypeOf<SparseTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        RaiseMoxelException("Failed to create sparse texture because of invalid parameters.");
    texture->Reset();
    const bool created = texture->Create(width, height, static_cast<TextureFormat>(format), mipCount, linear ? 0 : 1);
    texture->AwakeFromLoad(kAwakeFromScript);
    if (!created)
    {
        DeleteObject(texture);
        RaiseMoxelException("Failed to create sparse texture because of invalid parameters.");
    }
    CreateScriptingWrapperForObject(self, texture);
}

int SparseTexture_get_tileWidth(ScriptingObjectPtr self)
{
    return Self(self).GetTileWidth();
}

int SparseTexture_get_tileHeight(ScriptingObjectPtr self)
{
    return Self(self).GetTileHeight();
}

bool SparseTexture_get_isCreated(ScriptingObjectPtr self)
{
    return Self(self).IsCreated();
}

void SparseTexture_UpdateTile(ScriptingObjectPtr self, int tileX, int tileY, int mip, ScriptingArrayPtr colors)
{
    SparseTexture& texture = Self(self);
    int count = 0;
    const ColorRGBA32* values = Elements<ColorRGBA32>(colors, count);
    texture.UpdateTile(tileX, tileY, mip, values, count);
}

void SparseTexture_UpdateTileRaw(ScriptingObjectPtr self, int tileX, int tileY, int mip, ScriptingArrayPtr data)
{
    SparseTexture& texture = Self(self);
    int count = 0;
    const std::uint8_t* bytes = Elements<std::uint8_t>(data, count);
    texture.UpdateTileRaw(tileX, tileY, mip, bytes, static_cast<std::uint64_t>(count));
}

void SparseTexture_UnloadTile(ScriptingObjectPtr self, int tileX, int tileY, int mip)
{
    Self(self).UpdateTileRaw(tileX, tileY, mip, nullptr, 0);
}

const ScriptingInternalCall kSparseTextureCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SparseTexture::Internal_Create", SparseTexture_Internal_Create),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SparseTexture::get_tileWidth", SparseTexture_get_tileWidth),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SparseTexture::get_tileHeight", SparseTexture_get_tileHeight),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SparseTexture::get_isCreated", SparseTexture_get_isCreated),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SparseTexture::UpdateTile", SparseTexture_UpdateTile),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SparseTexture::UpdateTileRaw", SparseTexture_UpdateTileRaw),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SparseTexture::UnloadTile", SparseTexture_UnloadTile),
};
} // namespace

void RegisterSparseTextureBindings()
{
    RegisterScriptingInternalCalls(kSparseTextureCalls);
}
