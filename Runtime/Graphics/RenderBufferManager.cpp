#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

// The pool and the render-texture class register from static constructors that no code of the
// player refers to: every program linking the library keeps them.
extern "C" const char MoxelRenderTexturesLinked = 0;

namespace
{
constexpr std::uint32_t kMatchedFlags =
    kRTFlagSRGB | kRTFlagRandomWrite | kRTFlagDepthSurfaceFlag | kRTFlagNoResolveSurface;
constexpr int kTempHideFlags = 61;
constexpr int kPlayerLoopMaxAge = 15;
constexpr int kAwakeFromLoadMode = 4;

RenderBufferManager* s_Manager = nullptr;

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

RenderTexture* FindTexture(std::int32_t instanceID)
{
    return instanceID != 0 && GetInstanceIdMap() != nullptr
               ? static_cast<RenderTexture*>(InstanceIDToObjectOfType(instanceID, TypeOf<RenderTexture>()))
               : nullptr;
}

void DestroyTexture(std::int32_t instanceID)
{
    if (RenderTexture* texture = FindTexture(instanceID))
        DeleteObject(texture);
}

void HintSurfaces(RenderTexture& texture, bool reused)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    for (const RenderSurfaceHandle& color : {texture.GetColorSurfaceHandle(), texture.GetResolveSurfaceHandle()})
    {
        if (!color.IsValid())
            continue;
        if (reused)
            device->HintColorSurfaceReused(color.object, 0, 1, 0, 1.0f);
        else
            device->HintColorSurfaceReleased(color.object, false);
    }
    const RenderSurfaceHandle depth = texture.GetDepthSurfaceHandle();
    if (!depth.IsValid())
        return;
    if (reused)
        device->HintDepthSurfaceReused(depth.object, 0, 0, 1, 0, 1.0f);
    else
        device->HintDepthSurfaceReleased(depth.object, false);
}

// The pool's collection, then the font module's cleanup of its glyph caches where one is loaded.
void CollectTemporaryRenderTextures()
{
    if (s_Manager != nullptr)
        s_Manager->CollectUnused(kPlayerLoopMaxAge);
    if (const PlayerLoopFunction fontCacheCleanup = GetPlayerLoopCallbacks().FontCacheCleanupHook)
        fontCacheCleanup();
}

// At start-up only the collection step is installed: the pool is made by its first user, so a
// program that renders nothing allocates nothing for it.
void CreateRenderBufferManagerEntry(void*)
{
    GetPlayerLoopCallbacks().CollectTemporaryRenderTextures = &CollectTemporaryRenderTextures;
}

void DestroyRenderBufferManagerEntry(void*)
{
    DestroyRenderBufferManager();
}

RegisterRuntimeInitializeAndCleanup s_RenderBufferManagerEntry(&CreateRenderBufferManagerEntry,
                                                               &DestroyRenderBufferManagerEntry);
} // namespace

bool RenderBufferManager::EntryMatches(const FreeEntry& entry, const RenderTextureDesc& request)
{
    if (entry.instanceID == 0 || !IsObjectAvailable(entry.instanceID))
        return false;
    const RenderTextureDesc& stored = entry.desc;
    return stored.width == request.width && stored.height == request.height &&
           stored.volumeDepth == request.volumeDepth && stored.depthFormat == request.depthFormat &&
           stored.colorFormat == request.colorFormat && stored.dimension == request.dimension &&
           stored.vrUsage == request.vrUsage && stored.antiAliasing == request.antiAliasing &&
           stored.memorylessMode == request.memorylessMode &&
           (stored.flags & kMatchedFlags) == (request.flags & kMatchedFlags);
}

bool RenderBufferManager::IsTaken(const RenderTexture* texture) const
{
    return texture != nullptr && m_Taken.find(texture->GetInstanceID()) != m_Taken.end();
}

RenderTexture* RenderBufferManager::MakeTexture(const RenderTextureDesc& desc)
{
    ++m_TempCounter;
    auto* texture =
        static_cast<RenderTexture*>(ProduceObject(TypeOf<RenderTexture>(), 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kTempHideFlags);
    texture->SetName(FormatString("TempBuffer %d %ix%i", m_TempCounter, desc.width, desc.height).c_str());
    texture->SetRenderTextureDesc(desc);
    texture->AwakeFromLoad(kAwakeFromLoadMode);
    // A temporary that cannot be created is not handed out: drawing into it would bind the back
    // buffer, so off-screen work would land on screen.
    if ((desc.flags & kRTFlagCreateOnUse) == 0 && !texture->Create())
    {
        DeleteObject(texture);
        return nullptr;
    }
    return texture;
}

RenderTexture* RenderBufferManager::GetTempRenderTexture(RenderTextureDesc desc)
{
    desc.colorFormat = ResolveRenderTextureFormat(desc.colorFormat);
    const bool sRGB = IsRenderTextureSRGBAllowed((desc.flags & kRTFlagSRGB) != 0, desc.colorFormat);
    desc.flags = sRGB ? (desc.flags | kRTFlagSRGB) : (desc.flags & ~kRTFlagSRGB);

    const bool cube = desc.dimension == kTexDimCube;
    if (desc.width < 1 || desc.height < 1)
    {
        // Sizes relative to the camera now rendering: 0 is its size, -n its size over n.
        RenderingCameraRects camera;
        const auto getCamera = GetRenderTextureCameraHooks().getRenderingCamera;
        if (cube || getCamera == nullptr || !getCamera(camera))
            return nullptr;
        const RectInt& rect = camera.pixelRectInt;
        if (desc.width < 1)
            desc.width = desc.width < 0 ? rect.width / -desc.width : rect.width;
        if (desc.height < 1)
            desc.height = desc.height < 0 ? rect.height / -desc.height : rect.height;
    }
    else if (cube && (!IsPowerOfTwo(desc.width) || desc.width != desc.height))
        return nullptr;
    if (desc.antiAliasing < 1)
        return nullptr;

    RenderTexture* texture = nullptr;
    for (FreeList::iterator entry = m_FreeList.begin(); entry != m_FreeList.end(); ++entry)
    {
        if (!EntryMatches(*entry, desc))
            continue;
        texture = FindTexture(entry->instanceID);
        if (texture == nullptr)
            continue;
        m_Taken[entry->instanceID] = entry->desc;
        m_FreeList.erase(entry);
        GLTextureSettings& settings = texture->GetSettings();
        settings = GLTextureSettings();
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        const bool createOnUse = (desc.flags & kRTFlagCreateOnUse) != 0;
        texture->SetCreateOnUse(createOnUse);
        if (createOnUse)
            texture->DiscardContents(true, true);
        texture->SetFlippedTexelSize(true);
        break;
    }
    if (texture == nullptr)
    {
        texture = MakeTexture(desc);
        if (texture == nullptr)
            return nullptr;
        m_Taken[texture->GetInstanceID()] = desc;
    }
    HintSurfaces(*texture, true);
    return texture;
}

void RenderBufferManager::ReleaseTempRenderTexture(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const TakenMap::iterator taken = m_Taken.find(texture->GetInstanceID());
    if (taken == m_Taken.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer",
                          texture->GetInstanceID());
        return;
    }
    m_FreeList.push_back(FreeEntry{m_FrameCounter, taken->first, taken->second});
    m_Taken.erase(taken);
    HintSurfaces(*texture, false);
}

void RenderBufferManager::CollectUnused(int maxAge)
{
    ++m_FrameCounter;
    for (FreeList::iterator entry = m_FreeList.begin(); entry != m_FreeList.end();)
    {
        const std::int64_t age = static_cast<std::int64_t>(m_FrameCounter) - entry->stamp;
        if (age >= 0 && age <= maxAge)
        {
            ++entry;
            continue;
        }
        const std::int32_t instanceID = entry->instanceID;
        entry = m_FreeList.erase(entry);
        DestroyTexture(instanceID);
    }
}

void RenderBufferManager::RestampFreeEntries()
{
    for (FreeEntry& entry : m_FreeList)
        entry.stamp = m_FrameCounter;
}

void RenderBufferManager::DestroyAll()
{
    TakenMap taken;
    taken.swap(m_Taken);
    FreeList free;
    free.swap(m_FreeList);
    for (const auto& entry : taken)
        DestroyTexture(entry.first);
    for (const FreeEntry& entry : free)
        DestroyTexture(entry.instanceID);
}

void CreateRenderBufferManager()
{
    if (s_Manager == nullptr)
        s_Manager = MOXEL_NEW(RenderBufferManager, kMemRenderer);
    GetPlayerLoopCallbacks().CollectTemporaryRenderTextures = &CollectTemporaryRenderTextures;
}

void DestroyRenderBufferManager()
{
    GetPlayerLoopCallbacks().CollectTemporaryRenderTextures = nullptr;
    if (s_Manager == nullptr)
        return;
    s_Manager->DestroyAll();
    MOXEL_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

RenderBufferManager& GetRenderBufferManager()
{
    if (s_Manager == nullptr)
        CreateRenderBufferManager();
    return *s_Manager;
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return s_Manager;
}

RenderTexture* GetTempRenderTexture(const RenderTextureDesc& desc)
{
    return GetRenderBufferManager().GetTempRenderTexture(desc);
}

RenderTexture* GetTempRenderTextureWithParams(int width, int height, int depthFormat, int colorFormat,
                                              std::uint32_t options, int volumeDepth, int readWrite,
                                              int antiAliasing, std::uint32_t memorylessMode)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.antiAliasing = antiAliasing;
    desc.volumeDepth = volumeDepth;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    desc.memorylessMode = memorylessMode;
    desc.dimension = (options & kTempRTCube) != 0 ? kTexDimCube : (options & kTempRT2DArray) != 0 ? kTexDim2DArray
                                                                                              : kTexDim2D;
    desc.shadowSamplingMode = 2;
    desc.vrUsage = 0;
    // readWrite 1 is the linear mode; the others ask for sRGB.
    desc.flags = kRTFlagVerticalFlip | kRTFlagAutoGenerateMips | (readWrite != 1 ? kRTFlagSRGB : 0u) |
                 ((options & kTempRTRandomWrite) != 0 ? kRTFlagRandomWrite : 0u) |
                 ((options & kTempRTCreateOnUse) != 0 ? kRTFlagCreateOnUse : 0u) |
                 ((options & kTempRTDepthSurfaceFlag) != 0 ? kRTFlagDepthSurfaceFlag : 0u);
    return GetTempRenderTexture(desc);
}

RenderTexture* GetTempRenderTextureWithParams(int width, int height, int depthFormat, int colorFormat,
                                              std::uint32_t options, int readWrite, int antiAliasing,
                                              std::uint32_t memorylessMode)
{
    return GetTempRenderTextureWithParams(width, height, depthFormat, colorFormat, options, 1, readWrite,
                                          antiAliasing, memorylessMode);
}

void ReleaseTempRenderTexture(RenderTexture* texture)
{
    GetRenderBufferManager().ReleaseTempRenderTexture(texture);
}

StereoRenderTexture::~StereoRenderTexture()
{
    if (m_Allocated)
        Release();
}

void StereoRenderTexture::Allocate(const RenderTextureDesc& desc)
{
    if (m_Allocated)
    {
        ErrorString("StereoRenderTexture already allocated.");
        return;
    }
    m_Allocated = true;
    m_Textures[0] = GetTempRenderTexture(desc);
    m_Textures[1] = desc.vrUsage == 1 ? GetTempRenderTexture(desc) : nullptr;
}

void StereoRenderTexture::Release()
{
    if (!m_Allocated)
    {
        ErrorString("Can't release a temp StereoRenderTexture that is not allocated.");
        return;
    }
    ReleaseTempRenderTexture(m_Textures[0]);
    if (m_Textures[1] != nullptr)
        ReleaseTempRenderTexture(m_Textures[1]);
    m_Textures[0] = m_Textures[1] = nullptr;
    m_Allocated = false;
}

RenderTexture* StereoRenderTexture::GetTexture(int eye) const
{
    return m_Textures[1] != nullptr && eye == 1 ? m_Textures[1] : m_Textures[0];
}
