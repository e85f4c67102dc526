#include "Runtime/Graphics/CustomRenderTextureManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
CustomRenderTextureManager* s_Manager = nullptr;

constexpr std::uint32_t kClearColorOnly = 1;
// The shader of the texture-and-colour initialisation: "_MainTex" times "_Color".
constexpr const char* kBlitShaderName = "Hidden/BlitCopy";
constexpr int kResourceHideFlags = 61;
constexpr std::uint8_t kCompareAlways = 8;
// Material::SetPass flags of update draws.
constexpr int kUpdatePassFlags = 1;

template <class T>
bool Contains(const dynamic_array<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <class T>
void AppendUnlessPresent(dynamic_array<T*>& list, T* item)
{
    if (!Contains(list, item))
        list.push_back(item);
}

// Takes out the first entry of item and keeps the order of the rest.
template <class T>
void RemoveFirst(dynamic_array<T*>& list, const T* item)
{
    auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end())
        list.erase(found);
}

template <class T>
void RemoveAll(dynamic_array<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

template <class T>
void EmptyAndFree(dynamic_array<T>& list)
{
    list.clear();
    list.shrink_to_fit();
}

// A zone bound truncated towards zero, in double so that sums of huge values stay ordered; values
// that are not numbers count as 0.
double TruncateOrZero(double value)
{
    return std::isnan(value) ? 0.0 : std::trunc(value);
}

// The slice range [first, end) an update of a 3-D texture covers: each zone gives its truncated
// start and extent; the range is limited to the volume before it becomes an integer, as zone
// values come from scripts and files.
void GetVolumeSliceRange(const CustomRenderTexture& texture, int& first, int& end)
{
    const int depth = texture.GetDescriptor().volumeDepth;
    const dynamic_array<UpdateZoneInfo>& zones = texture.GetUpdateZones();
    first = 0;
    end = depth;
    if (zones.empty())
        return;
    const bool normalized = texture.GetCurrentUpdateZoneSpace() == kCustomRenderTextureNormalizedSpace;
    const double scale = normalized ? static_cast<double>(depth) : 1.0;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    for (const UpdateZoneInfo& zone : zones)
    {
        const double z0 = (static_cast<double>(zone.updateZoneCenter.z) - zone.updateZoneSize.z / 2.0) * scale;
        const double start = TruncateOrZero(z0);
        const double stop = TruncateOrZero(start + TruncateOrZero(zone.updateZoneSize.z * scale));
        lowest = std::min(lowest, start);
        highest = std::max(highest, stop);
    }
    first = static_cast<int>(std::clamp(lowest, 0.0, static_cast<double>(depth)));
    end = static_cast<int>(std::clamp(highest, 0.0, static_cast<double>(depth)));
}

std::int32_t TimeManagerFrameCount(void*)
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float TimeManagerDeltaTime(void*)
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

void UpdateCustomRenderTexturesStep()
{
    if (s_Manager == nullptr || !IsPlayerRenderingEnabled())
        return;
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device != nullptr && device->IsValidState())
        s_Manager->Update(false);
}

void ReinitializeAllCallback()
{
    if (s_Manager != nullptr)
        s_Manager->ReinitializeAll();
}
} // namespace

CustomRenderTextureManager* GetCustomRenderTextureManager()
{
    return s_Manager;
}

CustomRenderTextureManager::FrameClock CustomRenderTextureManager::GetTimeManagerClock()
{
    return FrameClock{&TimeManagerFrameCount, &TimeManagerDeltaTime, nullptr};
}

CustomRenderTextureManager::CustomRenderTextureManager()
    : m_CentersID(PropertyNameToID("CustomRenderTextureCenters")),
      m_SizesAndRotationsID(PropertyNameToID("CustomRenderTextureSizesAndRotations")),
      m_PrimitiveIDsID(PropertyNameToID("CustomRenderTexturePrimitiveIDs")),
      m_ParametersID(PropertyNameToID("CustomRenderTextureParameters")),
      m_InfoID(PropertyNameToID("_CustomRenderTextureInfo")), m_SelfTexture2DID(PropertyNameToID("_SelfTexture2D")),
      m_SelfTexture3DID(PropertyNameToID("_SelfTexture3D")),
      m_SelfTextureCubeID(PropertyNameToID("_SelfTextureCube")), m_MainTexID(PropertyNameToID("_MainTex")),
      m_ColorID(PropertyNameToID("_Color")), m_Clock(GetTimeManagerClock())
{
}

CustomRenderTextureManager::~CustomRenderTextureManager() = default;

void CustomRenderTextureManager::StaticInitialize()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = MOXEL_NEW(CustomRenderTextureManager, kMemRenderer);
    GetPlayerLoopCallbacks().UpdateCustomRenderTextures = &UpdateCustomRenderTexturesStep;
    // A full list reports "Callback registration failed. Increase kMaxCallback." itself.
    GetGfxDeviceCreateCallbacks().Register(&ReinitializeAllCallback);
}

void CustomRenderTextureManager::StaticDestroy()
{
    GetGfxDeviceCreateCallbacks().Unregister(&ReinitializeAllCallback);
    GetPlayerLoopCallbacks().UpdateCustomRenderTextures = nullptr;
    if (s_Manager == nullptr)
        return;
    MOXEL_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

bool CustomRenderTextureManager::IsRegistered(const CustomRenderTexture& texture) const
{
    return Contains(m_Registered, &texture);
}

void CustomRenderTextureManager::Register(CustomRenderTexture& texture)
{
    if (IsRegistered(texture))
        return;
    PrepareMaterial(texture);
    if (Material* material = texture.GetMaterial())
    {
        const Shader* shader = material->GetShader();
        if (shader != nullptr && !shader->IsSupported())
        {
            material->BuildProperties();
            return;
        }
    }
    m_DependencyRefresh.push_back(&texture);
    m_Registered.push_back(&texture);
    RefreshScheduling(texture);
}

void CustomRenderTextureManager::Unregister(CustomRenderTexture& texture)
{
    RemoveAll(m_PendingUpdates, &texture);
    RemoveFirst(m_PendingInitializations, &texture);
    RemoveFirst(m_EveryFrameUpdates, &texture);
    RemoveFirst(m_EveryFrameInitializations, &texture);
    RemoveFirst(m_DependencyRefresh, &texture);
    texture.ClearDependencies();
    texture.ClearDependents();
    RemoveFirst(m_Registered, &texture);
}

void CustomRenderTextureManager::RefreshScheduling(CustomRenderTexture& texture)
{
    // Settings change before the awake and on textures whose shader was unsupported there: only
    // registered textures are ever scheduled.
    if (!IsRegistered(texture))
        return;
    if (texture.GetUpdateMode() == kCustomRenderTextureEveryFrame)
        RemoveAll(m_PendingUpdates, &texture);
    if (texture.GetInitializationMode() == kCustomRenderTextureEveryFrame)
        RemoveFirst(m_PendingInitializations, &texture);
    RemoveFirst(m_EveryFrameUpdates, &texture);
    RemoveFirst(m_EveryFrameInitializations, &texture);

    if (texture.GetInitializationMode() == kCustomRenderTextureOnce)
        AppendUnlessPresent(m_PendingInitializations, &texture);
    else if (texture.GetInitializationMode() == kCustomRenderTextureEveryFrame)
        AppendUnlessPresent(m_EveryFrameInitializations, &texture);

    if (texture.GetUpdateMode() == kCustomRenderTextureOnce)
        AppendUnlessPresent(m_PendingUpdates, &texture);
    else if (texture.GetUpdateMode() == kCustomRenderTextureEveryFrame)
    {
        AppendUnlessPresent(m_EveryFrameUpdates, &texture);
        m_ReorderEveryFrameUpdates = true;
    }
}

void CustomRenderTextureManager::QueueUpdate(CustomRenderTexture& texture, int count)
{
    if (texture.GetUpdateMode() == kCustomRenderTextureEveryFrame || count <= 0)
        return;
    // A script count is any int: each queued update is a list entry and a draw of every zone.
    if (count > kMaxQueuedUpdatesPerCall)
    {
        LogMessageOnce("CustomRenderTexture.Update: the count is limited to 1024 updates a frame.", kLogModeWarning,
                       texture.GetInstanceID());
        count = kMaxQueuedUpdatesPerCall;
    }
    for (int i = 0; i < count; ++i)
        m_PendingUpdates.push_back(&texture);
}

void CustomRenderTextureManager::QueueInitialization(CustomRenderTexture& texture)
{
    if (texture.GetInitializationMode() == kCustomRenderTextureEveryFrame)
        return;
    AppendUnlessPresent(m_PendingInitializations, &texture);
}

void CustomRenderTextureManager::PrepareMaterial(CustomRenderTexture& texture)
{
    Material* material = texture.GetMaterial();
    if (material == nullptr)
        return;
    // An array property keeps the size it was made with: make the zone arrays full-sized before a
    // smaller first batch could fix them.
    const Vector4f zeroVectors[CustomRenderTexture::kMaxZonesPerBatch] = {};
    const float zeroFloats[CustomRenderTexture::kMaxZonesPerBatch] = {};
    material->SetVectorArray(m_CentersID, zeroVectors, CustomRenderTexture::kMaxZonesPerBatch);
    material->SetVectorArray(m_SizesAndRotationsID, zeroVectors, CustomRenderTexture::kMaxZonesPerBatch);
    material->SetFloatArray(m_PrimitiveIDsID, zeroFloats, CustomRenderTexture::kMaxZonesPerBatch);
}

void CustomRenderTextureManager::InitializeGraphicsResources()
{
    m_ResourcesCreated = true;
    if (Material* previous = PPtr<Material>(m_BlitMaterial).GetIfOfType())
        DeleteObject(previous);
    m_BlitMaterial = 0;
    if (Shader* shader = Shader::Find(core::string(kBlitShaderName, kMemTempAlloc)))
    {
        if (Material* material = Material::CreateMaterial(shader, kResourceHideFlags))
            m_BlitMaterial = material->GetInstanceID();
    }
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    m_DepthState = device != nullptr ? device->CreateDepthState(GfxDepthState{0, kCompareAlways}) : nullptr;
}

void CustomRenderTextureManager::ReinitializeAll()
{
    InitializeGraphicsResources();
    for (CustomRenderTexture* texture : m_Registered)
    {
        PrepareMaterial(*texture);
        QueueInitialization(*texture);
        QueueUpdate(*texture, 1);
    }
}

void CustomRenderTextureManager::Update(bool force)
{
    const std::int32_t frame = m_Clock.frameCount(m_Clock.userData);
    if (frame == m_LastFrame && !force)
        return;
    m_LastFrame = frame;
    if (!m_ResourcesCreated)
        InitializeGraphicsResources();

    for (CustomRenderTexture* texture : m_DependencyRefresh)
        texture->RefreshDependencies();
    EmptyAndFree(m_DependencyRefresh);

    const float deltaTime = m_Clock.deltaTime(m_Clock.userData);
    // A tick may queue updates but never changes the registered list.
    for (CustomRenderTexture* texture : m_Registered)
        texture->Tick(deltaTime);

    InitializeTextures(m_PendingInitializations);
    InitializeTextures(m_EveryFrameInitializations);
    UpdateTextures(m_PendingUpdates, true);
    UpdateTextures(m_EveryFrameUpdates, m_ReorderEveryFrameUpdates);

    EmptyAndFree(m_PendingUpdates);
    EmptyAndFree(m_PendingInitializations);
    m_ReorderEveryFrameUpdates = false;
}

void CustomRenderTextureManager::SortByDependencies(dynamic_array<CustomRenderTexture*>& textures)
{
    // A texture read by another (and not reading it back) is in the reader's closure together with
    // its own closure, so its closure is strictly smaller: ordering by closure size puts every
    // texture after the ones it reads, and the textures without dependencies first.
    struct Entry
    {
        CustomRenderTexture* texture;
        size_t closureSize;
    };
    dynamic_array<Entry> entries(kMemTempAlloc);
    entries.reserve(textures.size());
    for (CustomRenderTexture* texture : textures)
        entries.push_back(Entry{texture, texture->GetDependencyClosure().size()});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.closureSize < b.closureSize; });
    for (size_t i = 0; i < entries.size(); ++i)
        textures[i] = entries[i].texture;
}

void CustomRenderTextureManager::InitializeTextures(const dynamic_array<CustomRenderTexture*>& textures)
{
    RenderTexture* previous = RenderTexture::GetActive(0);
    for (CustomRenderTexture* texture : textures)
    {
        RenderTexture* target = texture->GetRenderTarget();
        const bool alsoTexture = target != texture;
        const RenderTextureDesc& desc = texture->GetDescriptor();
        const auto initialize = [&](int face, int slice, int index) {
            RenderTexture::SetActive(target, 0, face, slice, 0);
            InitializeSlice(*texture, index);
            if (alsoTexture)
            {
                RenderTexture::SetActive(texture, 0, face, slice, 0);
                InitializeSlice(*texture, index);
            }
        };
        if (desc.dimension == kTexDim2D)
            initialize(-1, 0, 0);
        else if (desc.dimension == kTexDimCube)
        {
            for (int face = 0; face < 6; ++face)
            {
                if ((texture->GetCubemapFaceMask() & (1u << face)) != 0)
                    initialize(face, 0, face);
            }
        }
        else if (desc.dimension == kTexDim3D)
        {
            for (int slice = 0; slice < desc.volumeDepth; ++slice)
                initialize(-1, slice, slice);
        }
        else
        {
            for (int i = 0; i < desc.volumeDepth; ++i)
                initialize(-1, 0, i);
        }
    }
    RenderTexture::SetActive(previous, 0, -1, 0, 0);
}

void CustomRenderTextureManager::SetSliceVectors(Material& material, const CustomRenderTexture& texture,
                                                 int slice) const
{
    const RenderTextureDesc& desc = texture.GetDescriptor();
    const float depth = static_cast<float>(desc.volumeDepth);
    material.SetVector(m_InfoID, Vector4f(static_cast<float>(desc.width), static_cast<float>(desc.height), depth,
                                          static_cast<float>(slice)));
    const float pixelSpace = texture.GetUpdateZoneSpace() == kCustomRenderTexturePixelSpace ? 1.0f : 0.0f;
    const float is3D = desc.dimension == kTexDim3D ? 1.0f : 0.0f;
    material.SetVector(m_ParametersID, Vector4f(pixelSpace, static_cast<float>(slice) / depth, is3D, 0.0f));
}

void CustomRenderTextureManager::InitializeSlice(CustomRenderTexture& texture, int slice)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (device == nullptr || context == nullptr)
        return;
    Texture* initTexture = PPtr<Texture>(texture.GetInitTextureID()).GetIfOfType();
    Material* material = nullptr;
    if (texture.IsInitializedFromMaterial())
    {
        material = texture.GetInitMaterial();
        SetSliceVectors(*material, texture, slice);
    }
    else if (initTexture == nullptr)
    {
        device->Clear(kClearColorOnly, texture.GetInitColor(), 1.0f, 0);
        return;
    }
    else
    {
        material = PPtr<Material>(m_BlitMaterial).GetIfOfType();
        if (material == nullptr)
            return;
        material->SetColor(m_ColorID, texture.GetInitColor());
        material->SetTexture(m_MainTexID, initTexture->GetInstanceID());
    }
    const ImageBlitFunction blit = GetImageBlitFunction();
    if (blit == nullptr)
    {
        LogMessageOnce("CustomRenderTexture initialisation from a material or a texture needs the image blit of "
                       "the camera module, which is not installed.",
                       kLogModeError, texture.GetInstanceID());
        return;
    }
    blit(*context, nullptr, &texture, 0, material, 0, 0, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void CustomRenderTextureManager::UpdateTextures(dynamic_array<CustomRenderTexture*>& textures, bool reorder)
{
    if (reorder && !textures.empty())
        SortByDependencies(textures);
    RenderTexture* previous = RenderTexture::GetActive(0);
    for (CustomRenderTexture* texture : textures)
    {
        if (texture->GetUpdateMode() == kCustomRenderTextureEveryFrame &&
            texture->GetUpdatePeriod() > texture->GetElapsedTime())
            continue;
        texture->SetElapsedTime(0.0f);
        texture->CopyDoubleBufferToTexture();
        RenderTexture* target = texture->GetRenderTarget();
        const RenderTextureDesc& desc = texture->GetDescriptor();
        if (desc.dimension == kTexDimCube)
        {
            for (int face = 0; face < 6; ++face)
            {
                RenderTexture::SetActive(target, 0, face, 0, 0);
                if ((texture->GetCubemapFaceMask() & (1u << face)) != 0)
                    UpdateSlice(*texture, face);
            }
        }
        else if (desc.dimension == kTexDim3D)
        {
            int first = 0;
            int end = 0;
            GetVolumeSliceRange(*texture, first, end);
            for (int slice = first; slice < end; ++slice)
            {
                RenderTexture::SetActive(target, 0, -1, slice, 0);
                UpdateSlice(*texture, slice);
            }
        }
        else
        {
            RenderTexture::SetActive(target, 0, -1, 0, 0);
            UpdateSlice(*texture, 0);
        }
    }
    RenderTexture::SetActive(previous, 0, -1, 0, 0);
}

void CustomRenderTextureManager::UpdateSlice(CustomRenderTexture& texture, int slice)
{
    Material* material = texture.GetMaterial();
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (material == nullptr || device == nullptr || context == nullptr)
        return;
    const RenderTextureDesc& desc = texture.GetDescriptor();
    device->SetViewport(RectInt{0, 0, desc.width, desc.height});
    SetSliceVectors(*material, texture, slice);
    const InstanceID self = texture.GetDoubleBuffered() ? texture.GetInstanceID() : 0;
    material->SetTexture(m_SelfTexture2DID, desc.dimension == kTexDim2D ? self : 0);
    material->SetTexture(m_SelfTexture3DID, desc.dimension == kTexDim3D ? self : 0);
    material->SetTexture(m_SelfTextureCubeID, desc.dimension == kTexDimCube ? self : 0);
    device->SetDepthState(m_DepthState);

    const dynamic_array<ZoneBatch>& batches = texture.GetZoneBatches();
    const dynamic_array<Vector4f>& centers = texture.GetZoneCenters();
    const dynamic_array<Vector4f>& sizes = texture.GetZoneSizesAndRotations();
    const dynamic_array<std::int32_t>& ids = texture.GetZonePrimitiveIDs();
    size_t firstZone = 0;
    for (size_t i = 0; i < batches.size(); ++i)
    {
        const ZoneBatch& batch = batches[i];
        if (firstZone + static_cast<size_t>(batch.count) > centers.size())
            break;
        if (batch.needSwap && i > 0)
            texture.CopyDoubleBufferToTexture();
        const int pass = batch.pass == -1 ? static_cast<int>(texture.GetShaderPass()) : batch.pass;
        // The primitive ids reach the shader as floats holding the same 32 bits.
        float primitiveIDs[CustomRenderTexture::kMaxZonesPerBatch];
        std::memcpy(primitiveIDs, ids.data() + firstZone, sizeof(float) * static_cast<size_t>(batch.count));
        material->SetVectorArray(m_CentersID, centers.data() + firstZone, batch.count);
        material->SetVectorArray(m_SizesAndRotationsID, sizes.data() + firstZone, batch.count);
        material->SetFloatArray(m_PrimitiveIDsID, primitiveIDs, batch.count);
        if (pass >= 0 && pass < material->GetPassCount())
        {
            material->SetPass(pass, *context, 0, kUpdatePassFlags);
            // Two triangles a zone, placed by the vertex shader from the arrays.
            device->DrawNullGeometry(kPrimitiveTriangles, 6 * batch.count, 1);
        }
        firstZone += static_cast<size_t>(batch.count);
    }
}
