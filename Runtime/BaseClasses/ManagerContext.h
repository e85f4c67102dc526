#pragma once
// The process-wide table of the player's 28 singleton managers: slots 0 to 23 hold the global
// managers stored in the global-managers file, slots 24 to 27 the managers stored with each scene.
// Each slot has the class it must hold, looked up by name once all classes are numbered; a slot
// only ever holds null or an object of that class (or one derived from it). Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"

enum ManagerContextIndex : std::int32_t
{
    kPlayerSettingsIndex = 0,
    kInputManagerIndex = 1,
    kTagManagerIndex = 2,
    kAudioManagerIndex = 3,
    kScriptMapperIndex = 4,
    kMonoManagerIndex = 5,
    kGraphicsSettingsIndex = 6,
    kTimeManagerIndex = 7,
    kDelayedCallManagerIndex = 8,
    kPhysicsManagerIndex = 9,
    kBuildSettingsIndex = 10,
    kQualitySettingsIndex = 11,
    kResourceManagerIndex = 12,
    kNetworkManagerIndex = 13,
    kMasterServerInterfaceIndex = 14,
    kNavMeshProjectSettingsIndex = 15,
    kPhysics2DSettingsIndex = 16,
    kClusterInputManagerIndex = 17,
    kRuntimeInitializeOnLoadManagerIndex = 18,
    kCloudWebServicesManagerIndex = 19,
    kMoxelAnalyticsManagerIndex = 20,
    kMoxelConnectSettingsIndex = 21,
    kCrashReportManagerIndex = 22,
    kPerformanceReportingManagerIndex = 23,
    kOcclusionCullingSettingsIndex = 24,
    kRenderSettingsIndex = 25,
    kLightmapSettingsIndex = 26,
    kNavMeshSettingsIndex = 27,

    kGlobalManagerCount = 24, // slots 0 to 23 are stored in the global-managers file
    kManagerCount = 28,
};

struct ManagerContext
{
    Object* m_Managers[kManagerCount];
    const TypeInfo* m_ManagerTypes[kManagerCount];

    // Clears every type slot, then looks each slot's class up by its exact name; a class that is
    // not registered leaves its slot's type null, so nothing can be stored there.
    void InitializeTypes();
};

// The class name that slot index must hold; null outside 0 to 27.
const char* GetManagerContextClassName(std::int32_t index);

// Fills the global context's type slots; run once after all classes are registered and numbered.
void InitializeManagerContextTypes();

// The manager in a slot. Both forms read the same slot: the first is for callers that rely on the
// manager being there and reports an error when the slot is empty, the second is for callers that
// test for null and reports nothing. An index outside 0 to 27 reads null.
Object* GetManagerFromContext(std::int32_t index);
Object* GetManagerPtrFromContext(std::int32_t index);

// Stores manager (or null) into a slot. A manager whose class is not the slot's class or derived
// from it, or any manager for a slot whose class is unknown, is refused with an error and the slot
// is emptied instead, so the typed getters can trust what a slot holds. False when refused.
bool SetManagerPtrInContext(std::int32_t index, Object* manager);

// Whether the slot's manager could be stored there: null, or an object of the slot's class.
bool IsManagerOfContextSlotClass(std::int32_t index, const Object* manager);

bool IsManagerLoaded(std::int32_t index);

ManagerContext& GetManagerContext();

// The typed read that the per-manager getters use: the slot's manager as T when it is a T, else
// null. T is a class declared with the object model's class macros.
template <class T>
T* GetManagerOfTypeFromContext(std::int32_t index)
{
    Object* manager = GetManagerPtrFromContext(index);
    if (manager == nullptr || !manager->IsDerivedFrom(T::GetClassTypeInfo()))
        return nullptr;
    return static_cast<T*>(manager);
}
