#pragma once
// RenderBufferManager: the pool of temporary render textures (image effects, camera intermediates,
// command-buffer and script temporaries). A request is a RenderTextureDesc; the pool hands out a
// free texture whose descriptor matches, or makes a new one named "TempBuffer %d %ix%i". Released
// textures wait in a free list, oldest release first, stamped with the collection counter, and are
// destroyed once unused for more than the given number of collections (15 in the player loop). It
// also keeps the active VR usage of the viewport rule. One instance, made by its first user (the
// runtime start-up installs its collection step); main thread only.

#include <cstdint>
#include <list>
#include <map>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Graphics/RenderTexture.h"

// Option bits of GetTempRenderTextureWithParams.
enum TempRenderTextureOptions : std::uint32_t
{
    kTempRTCube = 0x1,
    kTempRTCreateOnUse = 0x2,
    kTempRTDepthSurfaceFlag = 0x4,
    kTempRTRandomWrite = 0x10,
    kTempRT2DArray = 0x20,
};

class RenderBufferManager
{
public:
    // A released texture: the collection counter at release, its instance ID (0 = none) and the
    // descriptor it was requested with.
    struct FreeEntry
    {
        std::int32_t stamp;
        std::int32_t instanceID;
        RenderTextureDesc desc;
    };

    RenderBufferManager() = default;
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    RenderTexture* GetTempRenderTexture(RenderTextureDesc desc);
    // Null does nothing; a texture not taken from the pool is reported and left alone.
    void ReleaseTempRenderTexture(RenderTexture* texture);
    // Advances the collection counter and destroys the free textures unused for more than maxAge
    // collections (0: every free texture).
    void CollectUnused(int maxAge);
    // Every free entry counts as released now.
    void RestampFreeEntries();
    // Destroys every taken and every free texture and empties both containers.
    void DestroyAll();

    // The entry names a live (or loadable) texture whose descriptor matches the request: the same
    // sizes, formats, dimension, VR usage, samples and memoryless mode, and the same flag bits of
    // the mask 0x154 (sRGB, random write, depth-surface flag, no resolve surface).
    static bool EntryMatches(const FreeEntry& entry, const RenderTextureDesc& request);

    int GetActiveVRUsage() const { return m_ActiveVRUsage; }
    void SetActiveVRUsage(int usage) { m_ActiveVRUsage = usage; }
    int GetTempCounter() const { return m_TempCounter; }
    int GetFrameCounter() const { return m_FrameCounter; }
    std::size_t GetFreeCount() const { return m_FreeList.size(); }
    std::size_t GetTakenCount() const { return m_Taken.size(); }
    bool IsTaken(const RenderTexture* texture) const;

private:
    using FreeList = std::list<FreeEntry, stl_allocator<FreeEntry, kMemRenderer>>;
    using TakenMap = std::map<std::int32_t, RenderTextureDesc, std::less<std::int32_t>,
                              stl_allocator<std::pair<const std::int32_t, RenderTextureDesc>, kMemRenderer>>;

    RenderTexture* MakeTexture(const RenderTextureDesc& desc);

    FreeList m_FreeList;
    TakenMap m_Taken;
    std::int32_t m_ActiveVRUsage = 0;
    std::int32_t m_TempCounter = 0;
    std::int32_t m_FrameCounter = 0;
};

// Makes the pool (a second call keeps the first), publishes it and installs its collection step.
void CreateRenderBufferManager();
// Destroys what the pool holds and frees it.
void DestroyRenderBufferManager();
RenderBufferManager& GetRenderBufferManager();
// Null while there is none.
RenderBufferManager* GetRenderBufferManagerPtr();

// The pool's entry points.
RenderTexture* GetTempRenderTexture(const RenderTextureDesc& desc);
RenderTexture* GetTempRenderTextureWithParams(int width, int height, int depthFormat, int colorFormat,
                                              std::uint32_t options, int readWrite, int antiAliasing,
                                              std::uint32_t memorylessMode);
RenderTexture* GetTempRenderTextureWithParams(int width, int height, int depthFormat, int colorFormat,
                                              std::uint32_t options, int volumeDepth, int readWrite,
                                              int antiAliasing, std::uint32_t memorylessMode);
void ReleaseTempRenderTexture(RenderTexture* texture);

// One or two temporaries for the two eyes of a stereo camera: a second one when the descriptor's VR
// usage is 1.
class StereoRenderTexture
{
public:
    StereoRenderTexture() = default;
    // Releases the textures when still allocated.
    ~StereoRenderTexture();
    StereoRenderTexture(const StereoRenderTexture&) = delete;
    StereoRenderTexture& operator=(const StereoRenderTexture&) = delete;

    void Allocate(const RenderTextureDesc& desc);
    void Release();
    // The eye's texture when there are two, else the first.
    RenderTexture* GetTexture(int eye) const;
    bool IsEmpty() const { return m_Textures[0] == nullptr; }
    bool IsAllocated() const { return m_Allocated; }

private:
    RenderTexture* m_Textures[2] = {};
    bool m_Allocated = false;
};
