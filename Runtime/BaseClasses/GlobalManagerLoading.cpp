#include "Runtime/BaseClasses/GlobalManagerLoading.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
GlobalManagerFiles* s_GlobalManagerFiles = nullptr;

const std::int32_t kEarlyManagerSlots[] = {
    kPlayerSettingsIndex,   kInputManagerIndex,    kBuildSettingsIndex,
    kGraphicsSettingsIndex, kQualitySettingsIndex, kRuntimeInitializeOnLoadManagerIndex,
};

// The object with the local file ID in the file, live or loaded now; null when there is none.
Object* LoadStoredObject(const core::string& path, std::int64_t localID)
{
    if (s_GlobalManagerFiles == nullptr)
        return nullptr;
    InstanceID id = s_GlobalManagerFiles->GetInstanceIDFromPathAndFileID(path, localID);
    if (id == 0)
        return nullptr;
    return InstanceIDToObject(id, false);
}

// A manager whose class has no implementation in this build cannot be in the data this build
// reads: its slot stays empty and the start goes on without it.
bool IsManagerClassBuilt(std::int32_t slot)
{
    return HasClassImplementation(GetManagerContext().m_ManagerTypes[slot]);
}
} // namespace

void SetGlobalManagerFiles(GlobalManagerFiles* files)
{
    s_GlobalManagerFiles = files;
}

GlobalManagerFiles* GetGlobalManagerFiles()
{
    return s_GlobalManagerFiles;
}

core::string LoadGlobalManagersEarly(const core::string& path)
{
    for (std::int32_t slot : kEarlyManagerSlots)
    {
        if (!IsManagerClassBuilt(slot))
        {
            LogPrintf("%s is not part of this build: its manager stays empty\n", GetManagerContextClassName(slot));
            SetManagerPtrInContext(slot, nullptr);
            continue;
        }
        Object* manager = LoadStoredObject(path, slot + 1);
        // A manager of another class would be handed out as the slot's class by its getter, so it
        // never enters the slot.
        if (manager == nullptr || !IsManagerOfContextSlotClass(slot, manager))
        {
            SetManagerPtrInContext(slot, nullptr);
            return FormatString(
                "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, "
                "or built with mismatching\r\neditor and platform support versions.",
                GetManagerContextClassName(slot), slot);
        }
        SetManagerPtrInContext(slot, manager);
    }
    return core::string();
}

core::string LoadGlobalManagers(const core::string& managersPath, const core::string& assetsPath,
                                std::int32_t slotMask)
{
    const ManagerContext& context = GetManagerContext();
    for (std::int32_t slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        if ((static_cast<std::uint32_t>(slotMask) & (1u << slot)) == 0 ||
            context.m_ManagerTypes[slot] == nullptr || !IsManagerClassBuilt(slot))
            continue;
        SetManagerPtrInContext(slot, LoadStoredObject(managersPath, slot + 1));
    }

    // Without the preload-data class the assets file cannot hold what this build reads.
    const TypeInfo* preloadType = FindTypeByClassID(kPreloadDataClassID);
    if (preloadType != nullptr && !HasClassImplementation(preloadType))
    {
        LogPrintf("PreloadData is not part of this build: %s is not read\n", assetsPath.c_str());
        return core::string();
    }
    Object* preloadData = LoadStoredObject(assetsPath, 1);
    if (preloadData == nullptr || preloadType == nullptr || !preloadData->IsDerivedFrom(preloadType))
        return core::string("PreloadData is missing. It should always be there.");

    dynamic_array<InstanceID> assets(kMemTempJobAlloc);
    s_GlobalManagerFiles->GetPreloadDataAssetInstanceIDs(*preloadData, assets);
    s_GlobalManagerFiles->LoadObjects(assets.data(), static_cast<std::int32_t>(assets.size()));

    if (s_GlobalManagerFiles->LoadFileCompletely(assetsPath) != 0)
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed");
    return core::string();
}
