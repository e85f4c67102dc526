#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kDefaultForcedMinimumAniso = 9;
constexpr int kDefaultGlobalMaximumAniso = 16;
constexpr ClassID kProceduralTextureClassID = 186;

int s_AnisotropicFilteringMode = 1;
int s_ForcedMinimumAniso = kDefaultForcedMinimumAniso;
int s_GlobalMaximumAniso = kDefaultGlobalMaximumAniso;
int s_MasterTextureLimit = 0;
// What the applier holds every texture to.
int s_MinimumAnisoLimit = 1;
int s_MaximumAnisoLimit = kDefaultGlobalMaximumAniso;

bool IsProceduralTexture(const Object& object)
{
    const TypeInfo* procedural = GetCoreClassType(kProceduralTextureClassID);
    return procedural != nullptr && object.IsDerivedFrom(procedural);
}

void CollectTextures(dynamic_array<Object*>& textures, bool sortByInstanceID)
{
    Object::FindObjectsOfType(TypeOf<Texture>(), textures, sortByInstanceID);
}
} // namespace

void SetAnisoLimits(int minimum, int maximum)
{
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
    // Held to what samplers take: a limit of 0 would hand anisotropy 0 to the device, one above 16
    // a level no device has.
    s_MinimumAnisoLimit = std::clamp(minimum, 1, 16);
    s_MaximumAnisoLimit = std::clamp(maximum, 1, 16);
}

void GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = s_MinimumAnisoLimit;
    maximum = s_MaximumAnisoLimit;
}

int GetEffectiveAnisoLevel(const GLTextureSettings& settings)
{
    if (settings.m_Aniso == 0 || settings.m_FilterMode == 0)
        return 1;
    if (settings.m_Aniso < s_MinimumAnisoLimit)
        return s_MinimumAnisoLimit;
    return std::min(settings.m_Aniso, s_MaximumAnisoLimit);
}

void GLTextureSettings::Apply(GfxDevice* device, TextureID texture, int dimension, bool hasMips,
                              int colorSpace, int samplerUsage, bool nonPowerOfTwo) const
{
    if (device == nullptr)
        return;
    const GraphicsCaps& caps = *GetGraphicsCaps();
    GfxTextureSamplingParams params{};
    params.dimension = dimension;
    std::int32_t* wraps[] = {&params.wrapU, &params.wrapV, &params.wrapW};
    const std::int32_t stored[] = {m_WrapU, m_WrapV, m_WrapW};
    const bool clampAll = nonPowerOfTwo && dimension == kTexDim2D && caps.nonPowerOfTwoTextures <= 1;
    for (int axis = 0; axis < 3; ++axis)
    {
        std::int32_t wrap = clampAll ? 1 : std::clamp(stored[axis], 0, 3);
        if (wrap == 3 && !caps.hasMirrorOnceWrap)
            wrap = 2;
        *wraps[axis] = wrap;
    }
    params.filter = std::clamp(m_FilterMode, 0, 2);
    if (params.filter == 2 && !hasMips)
        params.filter = 1;
    params.anisotropy = GetEffectiveAnisoLevel(*this);
    // A bias that is no finite number would reach the sampler as it is; such a bias means none.
    params.mipBias = std::isfinite(m_MipBias) ? m_MipBias : 0.0f;
    params.hasMipMaps = hasMips;
    params.colorSpace = colorSpace;
    params.usage = samplerUsage;
    device->SetTextureParams(texture, params);
}

void GLTextureSettings::ApplyOnCurrentDevice(TextureID texture, int dimension, bool hasMips, int colorSpace,
                                             int samplerUsage, bool nonPowerOfTwo) const
{
    Apply(GetCurrentGfxDeviceOrMain(), texture, dimension, hasMips, colorSpace, samplerUsage, nonPowerOfTwo);
}

void RestrictFilteringForTextureFormat(GLTextureSettings& settings, int textureFormat)
{
    const GraphicsCaps& caps = *GetGraphicsCaps();
    if ((IsHalfFloatTextureFormat(textureFormat) && !caps.hasHalfFloatFiltering) ||
        (IsFloatTextureFormat(textureFormat) && !caps.hasFloatFiltering))
        settings.m_FilterMode = 0;
}

void Texture::SetAnisotropicFilteringMode(int mode, bool force)
{
    if (mode == s_AnisotropicFilteringMode && !force)
        return;
    s_AnisotropicFilteringMode = mode;
    if (mode == 0)
        SetAnisoLimits(1, 1);
    else if (mode == 2)
        SetAnisoLimits(s_ForcedMinimumAniso, s_GlobalMaximumAniso);
    else
        SetAnisoLimits(1, s_GlobalMaximumAniso);
    dynamic_array<Object*> textures(kMemTempAlloc);
    CollectTextures(textures, false);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

int Texture::GetAnisotropicFilteringMode()
{
    return s_AnisotropicFilteringMode;
}

void Texture::SetGlobalAnisotropicFilteringLimits(int forcedMinimum, int globalMaximum)
{
    if (forcedMinimum == -1)
        forcedMinimum = kDefaultForcedMinimumAniso;
    if (globalMaximum == -1)
        globalMaximum = kDefaultGlobalMaximumAniso;
    if (forcedMinimum == s_ForcedMinimumAniso && globalMaximum == s_GlobalMaximumAniso)
        return;
    s_ForcedMinimumAniso = forcedMinimum;
    s_GlobalMaximumAniso = globalMaximum;
    SetAnisotropicFilteringMode(s_AnisotropicFilteringMode, true);
}

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == s_MasterTextureLimit)
        return;
    s_MasterTextureLimit = limit;
    if (!reloadTextures)
        return;
    dynamic_array<Object*> textures(kMemTempAlloc);
    CollectTextures(textures, false);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        if (IsProceduralTexture(*texture) || !texture->CanUploadMipLimited())
            continue;
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::ReloadAllTextures(bool unload, bool upload, bool forceUnloadAll)
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    CollectTextures(textures, true);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    for (Object* object : textures)
        ids.push_back(object->GetInstanceID());
    // Each texture is looked up again: unloading or uploading one may destroy others.
    for (InstanceID id : ids)
    {
        auto* texture = static_cast<Texture*>(InstanceIDToObjectOfType(id, TypeOf<Texture>()));
        if (texture == nullptr || IsProceduralTexture(*texture))
            continue;
        if (unload)
            texture->UnloadFromGfxDevice(forceUnloadAll);
        if (upload)
            texture->UploadToGfxDevice();
    }
}
