#include "Runtime/Graphics/Textures/Texture.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Math/ActiveColorSpace.h"

namespace
{
using TextureIDRegistry =
    std::map<TextureID, Texture*, std::less<TextureID>, stl_allocator<std::pair<const TextureID, Texture*>, kMemTexture>>;

// Made on the first registration, freed with all its entries by the runtime clean-up.
TextureIDRegistry* s_Registry = nullptr;

void DestroyTextureIDRegistry(void*)
{
    MOXEL_DELETE(s_Registry, kMemTexture);
    s_Registry = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_TextureIDRegistryEntry(nullptr, &DestroyTextureIDRegistry);

// A recreated rendering context lost every texture: each loaded one is dropped and uploaded again.
void ReloadTexturesIntoNewContext()
{
    Texture::ReloadAllTextures(true, true, false);
}

void InstallTextureReloadHook(void*)
{
    GetGfxContextChangeHooks().reloadTextures = &ReloadTexturesIntoNewContext;
}

void RemoveTextureReloadHook(void*)
{
    GetGfxContextChangeHooks().reloadTextures = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_TextureReloadHookEntry(&InstallTextureReloadHook, &RemoveTextureReloadHook);

bool IsPowerOfTwoOrZero(int value)
{
    return (value & (value - 1)) == 0;
}

template <class T>
bool StoreIfChanged(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapU = std::clamp(m_WrapU, 0, 3);
    m_WrapV = std::clamp(m_WrapV, 0, 3);
    m_WrapW = std::clamp(m_WrapW, 0, 3);
}

Texture::Texture(MemLabelIdentifier label) : NamedObject(label)
{
    m_StreamData.path = core::string(kMemString);
    if (GfxDevice* device = GetRealGfxDevice())
        m_TexID = device->CreateTextureID();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::CleanupBeforeDelete()
{
    UnregisterTextureID(m_TexID);
    if (m_TexID != 0)
    {
        if (GfxDevice* device = GetRealGfxDevice())
            device->FreeTextureID(m_TexID);
    }
    m_TexID = 0;
    Super::CleanupBeforeDelete();
}

void Texture::SetName(const char* name)
{
    if (m_TexID != 0 && std::strcmp(name, GetName()) != 0)
    {
        if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
            device->SetTextureName(m_TexID, name);
    }
    Super::SetName(name);
}

int Texture::GetColorSpaceForDevice() const
{
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ApplySettingsTo(TextureID id, bool hasMips, bool nonPowerOfTwo)
{
    m_TextureSettings.ApplyOnCurrentDevice(id, GetDimension(), hasMips, GetColorSpaceForDevice(), GetSamplerUsageValue(),
                            nonPowerOfTwo);
}

void Texture::ApplySettings()
{
    const bool nonPowerOfTwo = !IsPowerOfTwoOrZero(GetGLWidth()) || !IsPowerOfTwoOrZero(GetGLHeight());
    ApplySettingsTo(GetTextureID(), HasMipMap(), nonPowerOfTwo);
}

void Texture::SetFilterMode(int mode)
{
    if (StoreIfChanged(m_TextureSettings.m_FilterMode, mode))
        ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (StoreIfChanged(m_TextureSettings.m_Aniso, level))
        ApplySettings();
}

void Texture::SetWrapModeU(int mode)
{
    if (StoreIfChanged(m_TextureSettings.m_WrapU, mode))
        ApplySettings();
}

void Texture::SetWrapModeV(int mode)
{
    if (StoreIfChanged(m_TextureSettings.m_WrapV, mode))
        ApplySettings();
}

void Texture::SetWrapModeW(int mode)
{
    if (StoreIfChanged(m_TextureSettings.m_WrapW, mode))
        ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    GLTextureSettings& s = m_TextureSettings;
    if (s.m_WrapU == mode && s.m_WrapV == mode && s.m_WrapW == mode)
        return;
    s.m_WrapU = s.m_WrapV = s.m_WrapW = mode;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    // A NaN never compares equal, so it always re-applies (the applier then hands the device 0).
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetColorSpace(int colorSpace)
{
    if (StoreIfChanged(m_ColorSpace, colorSpace))
        ApplySettings();
}

void Texture::SetLightmapFormat(int format)
{
    if (StoreIfChanged(m_LightmapFormat, format))
        ApplySettings();
}

void* Texture::GetNativeTextureID() const
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    return device != nullptr ? device->GetNativeTexturePointer(GetTextureID()) : nullptr;
}

void Texture::ReleaseUsageRef()
{
    if (--m_UsageCount == 0)
        DeleteObject(this);
}

Texture* Texture::FindTextureByID(TextureID id)
{
    if (s_Registry == nullptr)
        return nullptr;
    const auto found = s_Registry->find(id);
    return found != s_Registry->end() ? found->second : nullptr;
}

void Texture::RegisterTextureID(TextureID id, Texture* texture)
{
    if (id == 0 || texture == nullptr)
        return;
    if (s_Registry == nullptr)
        s_Registry = MOXEL_NEW(TextureIDRegistry, kMemTexture);
    s_Registry->emplace(id, texture);
}

void Texture::UnregisterTextureID(TextureID id)
{
    if (s_Registry != nullptr)
        s_Registry->erase(id);
}
