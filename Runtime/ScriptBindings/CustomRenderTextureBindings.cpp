#include "Runtime/ScriptBindings/CustomRenderTextureBindings.h"

#include <cstddef>
#include <cstring>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingListFields.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
CustomRenderTexture& Self(ScriptingObjectPtr self)
{
    return ScriptingSelf<CustomRenderTexture>(self);
}

template <class T>
InstanceID OptionalID(ScriptingObjectPtr object)
{
    const T* resolved = ScriptingOptionalObject<T>(object);
    return resolved != nullptr ? resolved->GetInstanceID() : 0;
}

ScriptingObjectPtr WrapperOrNull(Object* object)
{
    return object != nullptr ? ScriptingWrapperForObject(object) : nullptr;
}

void CustomRenderTexture_Update(ScriptingObjectPtr self, int count)
{
    CustomRenderTexture& texture = Self(self);
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueUpdate(texture, count);
}

void CustomRenderTexture_Initialize(ScriptingObjectPtr self)
{
    CustomRenderTexture& texture = Self(self);
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueInitialization(texture);
}

void CustomRenderTexture_ClearUpdateZones(ScriptingObjectPtr self)
{
    Self(self).ClearUpdateZones();
}

ScriptingObjectPtr CustomRenderTexture_get_material(ScriptingObjectPtr self)
{
    return WrapperOrNull(Self(self).GetMaterial());
}

void CustomRenderTexture_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    CustomRenderTexture& texture = Self(self);
    texture.SetMaterial(OptionalID<Material>(material));
}

ScriptingObjectPtr CustomRenderTexture_get_initializationMaterial(ScriptingObjectPtr self)
{
    return WrapperOrNull(Self(self).GetInitMaterial());
}

void CustomRenderTexture_set_initializationMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    CustomRenderTexture& texture = Self(self);
    texture.SetInitMaterial(OptionalID<Material>(material));
}

ScriptingObjectPtr CustomRenderTexture_get_initializationTexture(ScriptingObjectPtr self)
{
    return WrapperOrNull(PPtr<Texture>(Self(self).GetInitTextureID()).GetIfOfType());
}

void CustomRenderTexture_set_initializationTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    CustomRenderTexture& custom = Self(self);
    custom.SetInitTexture(OptionalID<Texture>(texture));
}

int CustomRenderTexture_get_initializationSource(ScriptingObjectPtr self)
{
    return Self(self).GetInitSource();
}

void CustomRenderTexture_set_initializationSource(ScriptingObjectPtr self, int source)
{
    Self(self).SetInitSource(source);
}

void CustomRenderTexture_INTERNAL_get_initializationColor(ScriptingObjectPtr self, ColorRGBAf* value)
{
    const ColorRGBAf color = Self(self).GetInitColor();
    if (value != nullptr)
        *value = color;
}

void CustomRenderTexture_INTERNAL_set_initializationColor(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    CustomRenderTexture& texture = Self(self);
    RaiseNullReferenceIfNull(value);
    texture.SetInitColor(*value);
}

int CustomRenderTexture_get_updateMode(ScriptingObjectPtr self)
{
    return Self(self).GetUpdateMode();
}

void CustomRenderTexture_set_updateMode(ScriptingObjectPtr self, int mode)
{
    Self(self).SetUpdateMode(mode);
}

int CustomRenderTexture_get_initializationMode(ScriptingObjectPtr self)
{
    return Self(self).GetInitializationMode();
}

void CustomRenderTexture_set_initializationMode(ScriptingObjectPtr self, int mode)
{
    Self(self).SetInitializationMode(mode);
}

int CustomRenderTexture_get_updateZoneSpace(ScriptingObjectPtr self)
{
    return Self(self).GetUpdateZoneSpace();
}

void CustomRenderTexture_set_updateZoneSpace(ScriptingObjectPtr self, int space)
{
    Self(self).SetUpdateZoneSpace(space);
}

int CustomRenderTexture_get_shaderPass(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetShaderPass());
}

void CustomRenderTexture_set_shaderPass(ScriptingObjectPtr self, int pass)
{
    Self(self).SetShaderPass(static_cast<std::uint32_t>(pass));
}

std::uint32_t CustomRenderTexture_get_cubemapFaceMask(ScriptingObjectPtr self)
{
    return Self(self).GetCubemapFaceMask();
}

void CustomRenderTexture_set_cubemapFaceMask(ScriptingObjectPtr self, std::uint32_t mask)
{
    Self(self).SetCubemapFaceMask(mask);
}

bool CustomRenderTexture_get_doubleBuffered(ScriptingObjectPtr self)
{
    return Self(self).GetDoubleBuffered();
}

void CustomRenderTexture_set_doubleBuffered(ScriptingObjectPtr self, bool doubleBuffered)
{
    Self(self).SetDoubleBuffered(doubleBuffered);
}

bool CustomRenderTexture_get_wrapUpdateZones(ScriptingObjectPtr self)
{
    return Self(self).GetWrapUpdateZones();
}

void CustomRenderTexture_set_wrapUpdateZones(ScriptingObjectPtr self, bool wrap)
{
    Self(self).SetWrapUpdateZones(wrap);
}

void CustomRenderTexture_GetUpdateZonesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    CustomRenderTexture& texture = Self(self);
    if (list == nullptr)
        RaiseNullReferenceExceptionFormatted("updateZones is null");
    const dynamic_array<UpdateZoneInfo>& zones = texture.GetUpdateZones();
    FillCorlibList(static_cast<MonoObject*>(list), GetCommonScriptingClasses()->customRenderTextureUpdateZone,
                   sizeof(UpdateZoneInfo), zones.data(), static_cast<std::uint32_t>(zones.size()));
}

void CustomRenderTexture_SetUpdateZonesInternal(ScriptingObjectPtr self, ScriptingArrayPtr zones)
{
    CustomRenderTexture& texture = Self(self);
    const std::uint32_t count = GetArrayLength(zones);
    // The managed struct has the engine's layout; the needSwap byte is copied alone so that the
    // three bytes after it never reach the engine's zones.
    dynamic_array<UpdateZoneInfo> copied(count, kMemTempAlloc);
    const auto* elements = static_cast<const std::uint8_t*>(count != 0 ? GetScriptingArrayFirstElementAddress(zones)
                                                                        : nullptr);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint8_t* element = elements + static_cast<size_t>(i) * sizeof(UpdateZoneInfo);
        UpdateZoneInfo& zone = copied[i];
        std::memcpy(&zone.updateZoneCenter, element + offsetof(UpdateZoneInfo, updateZoneCenter), sizeof(Vector3f));
        std::memcpy(&zone.updateZoneSize, element + offsetof(UpdateZoneInfo, updateZoneSize), sizeof(Vector3f));
        std::memcpy(&zone.rotation, element + offsetof(UpdateZoneInfo, rotation), sizeof(float));
        std::memcpy(&zone.passIndex, element + offsetof(UpdateZoneInfo, passIndex), sizeof(std::int32_t));
        zone.needSwap = element[offsetof(UpdateZoneInfo, needSwap)] != 0;
    }
    texture.SetUpdateZones(copied.data(), static_cast<int>(count));
}

#define CUSTOM_RENDER_TEXTURE_CALL(name, function)                                                            \
    SCRIPTING_INTERNAL_CALL("MoxelEngine.CustomRenderTexture::" name, function)

const ScriptingInternalCall kCustomRenderTextureCalls[] = {
    CUSTOM_RENDER_TEXTURE_CALL("Update", CustomRenderTexture_Update),
    CUSTOM_RENDER_TEXTURE_CALL("Initialize", CustomRenderTexture_Initialize),
    CUSTOM_RENDER_TEXTURE_CALL("ClearUpdateZones", CustomRenderTexture_ClearUpdateZones),
    CUSTOM_RENDER_TEXTURE_CALL("get_material", CustomRenderTexture_get_material),
    CUSTOM_RENDER_TEXTURE_CALL("set_material", CustomRenderTexture_set_material),
    CUSTOM_RENDER_TEXTURE_CALL("get_initializationMaterial", CustomRenderTexture_get_initializationMaterial),
    CUSTOM_RENDER_TEXTURE_CALL("set_initializationMaterial", CustomRenderTexture_set_initializationMaterial),
    CUSTOM_RENDER_TEXTURE_CALL("get_initializationTexture", CustomRenderTexture_get_initializationTexture),
    CUSTOM_RENDER_TEXTURE_CALL("set_initializationTexture", CustomRenderTexture_set_initializationTexture),
    CUSTOM_RENDER_TEXTURE_CALL("get_initializationSource", CustomRenderTexture_get_initializationSource),
    CUSTOM_RENDER_TEXTURE_CALL("set_initializationSource", CustomRenderTexture_set_initializationSource),
    CUSTOM_RENDER_TEXTURE_CALL("INTERNAL_get_initializationColor",
                               CustomRenderTexture_INTERNAL_get_initializationColor),
    CUSTOM_RENDER_TEXTURE_CALL("INTERNAL_set_initializationColor",
                               CustomRenderTexture_INTERNAL_set_initializationColor),
    CUSTOM_RENDER_TEXTURE_CALL("get_updateMode", CustomRenderTexture_get_updateMode),
    CUSTOM_RENDER_TEXTURE_CALL("set_updateMode", CustomRenderTexture_set_updateMode),
    CUSTOM_RENDER_TEXTURE_CALL("get_initializationMode", CustomRenderTexture_get_initializationMode),
    CUSTOM_RENDER_TEXTURE_CALL("set_initializationMode", CustomRenderTexture_set_initializationMode),
    CUSTOM_RENDER_TEXTURE_CALL("get_updateZoneSpace", CustomRenderTexture_get_updateZoneSpace),
    CUSTOM_RENDER_TEXTURE_CALL("set_updateZoneSpace", CustomRenderTexture_set_updateZoneSpace),
    CUSTOM_RENDER_TEXTURE_CALL("get_shaderPass", CustomRenderTexture_get_shaderPass),
    CUSTOM_RENDER_TEXTURE_CALL("set_shaderPass", CustomRenderTexture_set_shaderPass),
    CUSTOM_RENDER_TEXTURE_CALL("get_cubemapFaceMask", CustomRenderTexture_get_cubemapFaceMask),
    CUSTOM_RENDER_TEXTURE_CALL("set_cubemapFaceMask", CustomRenderTexture_set_cubemapFaceMask),
    CUSTOM_RENDER_TEXTURE_CALL("get_doubleBuffered", CustomRenderTexture_get_doubleBuffered),
    CUSTOM_RENDER_TEXTURE_CALL("set_doubleBuffered", CustomRenderTexture_set_doubleBuffered),
    CUSTOM_RENDER_TEXTURE_CALL("get_wrapUpdateZones", CustomRenderTexture_get_wrapUpdateZones),
    CUSTOM_RENDER_TEXTURE_CALL("set_wrapUpdateZones", CustomRenderTexture_set_wrapUpdateZones),
    CUSTOM_RENDER_TEXTURE_CALL("GetUpdateZonesInternal", CustomRenderTexture_GetUpdateZonesInternal),
    CUSTOM_RENDER_TEXTURE_CALL("SetUpdateZonesInternal", CustomRenderTexture_SetUpdateZonesInternal),
};
} // namespace

void RegisterCustomRenderTextureBindings()
{
    RegisterScriptingInternalCalls(kCustomRenderTextureCalls);
}
