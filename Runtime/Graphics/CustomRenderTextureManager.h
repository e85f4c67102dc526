#pragma once
// CustomRenderTextureManager: the one object that decides when each custom render texture is
// initialised and updated, and that issues the draws. Textures register when they awake; once per
// frame (player-loop step UpdateCustomRenderTextures) Update refreshes the dependencies of newly
// registered textures, ticks every texture, runs the queued and the every-frame initialisations,
// then the queued and the every-frame updates in dependency order. An update draws each zone batch
// of the texture as 6 x count vertices without geometry buffers: the update material's vertex
// shader places the zones from the "CustomRenderTextureCenters" and
// "CustomRenderTextureSizesAndRotations" arrays.
//
// The manager is made by the class-initialise hook of RenderSettings (StaticInitialize) and
// destroyed by its class-cleanup hook. Frame count and delta time come from a FrameClock, the time
// manager's unless a test installs its own. Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

class CustomRenderTexture;
class Material;
struct DeviceDepthState;

class CustomRenderTextureManager
{
public:
    // The frame the manager works in: its number (one more per frame) and its delta time.
    struct FrameClock
    {
        std::int32_t (*frameCount)(void* userData);
        float (*deltaTime)(void* userData);
        void* userData;
    };
    // The time manager's frame count and delta time (0 and 0 without a time manager).
    static FrameClock GetTimeManagerClock();
    // Script Update counts above this are cut to it: each counted update is one list entry and
    // one draw of every zone in the next frame.
    static constexpr int kMaxQueuedUpdatesPerCall = 1024;

    CustomRenderTextureManager();
    ~CustomRenderTextureManager();

    // Makes the manager, installs the player-loop step and the reinitialisation after device
    // resets; StaticDestroy undoes both.
    static void StaticInitialize();
    static void StaticDestroy();

    void SetFrameClock(const FrameClock& clock) { m_Clock = clock; }

    void Register(CustomRenderTexture& texture);
    void Unregister(CustomRenderTexture& texture);
    // Puts the texture into the lists its update and initialisation modes ask for.
    void RefreshScheduling(CustomRenderTexture& texture);
    // count updates in the next frame (not for EveryFrame textures; nothing for count <= 0).
    void QueueUpdate(CustomRenderTexture& texture, int count);
    // One initialisation in the next frame (not for EveryFrame initialisation).
    void QueueInitialization(CustomRenderTexture& texture);
    // Gives the update material zone arrays of the full batch size before any batch sets them.
    void PrepareMaterial(CustomRenderTexture& texture);
    // The per-frame work; a second call in the same frame returns at once unless forced.
    void Update(bool force);
    // After a device reset: resources again, then every texture initialised and updated once.
    void ReinitializeAll();

    bool IsRegistered(const CustomRenderTexture& texture) const;
    const dynamic_array<CustomRenderTexture*>& GetPendingUpdates() const { return m_PendingUpdates; }
    const dynamic_array<CustomRenderTexture*>& GetPendingInitializations() const { return m_PendingInitializations; }
    const dynamic_array<CustomRenderTexture*>& GetEveryFrameUpdates() const { return m_EveryFrameUpdates; }
    const dynamic_array<CustomRenderTexture*>& GetEveryFrameInitializations() const
    {
        return m_EveryFrameInitializations;
    }

    // Rearranges textures so that each comes after the custom render textures it reads (directly
    // or through others); textures with no dependency come first; members of a cycle keep no
    // particular order among themselves.
    static void SortByDependencies(dynamic_array<CustomRenderTexture*>& textures);

private:
    void InitializeGraphicsResources();
    void InitializeTextures(const dynamic_array<CustomRenderTexture*>& textures);
    void InitializeSlice(CustomRenderTexture& texture, int slice);
    void UpdateTextures(dynamic_array<CustomRenderTexture*>& textures, bool reorder);
    void UpdateSlice(CustomRenderTexture& texture, int slice);
    void SetSliceVectors(Material& material, const CustomRenderTexture& texture, int slice) const;

    dynamic_array<CustomRenderTexture*> m_Registered;
    dynamic_array<CustomRenderTexture*> m_PendingInitializations;
    dynamic_array<CustomRenderTexture*> m_EveryFrameInitializations;
    dynamic_array<CustomRenderTexture*> m_EveryFrameUpdates;
    dynamic_array<CustomRenderTexture*> m_PendingUpdates;
    dynamic_array<CustomRenderTexture*> m_DependencyRefresh;
    // The material of texture-and-colour initialisations, made with the resources.
    std::int32_t m_BlitMaterial = 0;
    const DeviceDepthState* m_DepthState = nullptr;
    bool m_ResourcesCreated = false;
    bool m_ReorderEveryFrameUpdates = false;
    int m_CentersID;
    int m_SizesAndRotationsID;
    int m_PrimitiveIDsID;
    int m_ParametersID;
    int m_InfoID;
    int m_SelfTexture2DID;
    int m_SelfTexture3DID;
    int m_SelfTextureCubeID;
    int m_MainTexID;
    int m_ColorID;
    std::int32_t m_LastFrame = -1;
    FrameClock m_Clock;
};

// The manager between StaticInitialize and StaticDestroy; null outside.
CustomRenderTextureManager* GetCustomRenderTextureManager();
