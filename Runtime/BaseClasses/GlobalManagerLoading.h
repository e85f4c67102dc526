#pragma once
// Filling the global-manager slots from the global-managers file at start-up. The manager of slot
// i (0 to 23) is the object with local file ID i + 1 of "globalgamemanagers"; object 1 of
// "globalgamemanagers.assets" lists the assets those managers reference. The loaders return the
// failure text (empty on success) and report nothing themselves: the caller prints it and decides.
// Main thread, during start-up.
//
// The serialized files are reached through GlobalManagerFiles, which the persistent manager
// installs; objects themselves are found by instance ID (ObjectLookup.h), loading them through the
// persistent manager's bridge when they are not live yet.

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class Object;

class GlobalManagerFiles
{
public:
    virtual ~GlobalManagerFiles() = default;
    // The instance ID of {file path, local file ID}, making the file known and reserving an ID
    // for a new pair; 0 when the pair can have none.
    virtual InstanceID GetInstanceIDFromPathAndFileID(const core::string& path, std::int64_t localID) = 0;
    // Loads each listed object that is not loaded yet.
    virtual void LoadObjects(const InstanceID* ids, std::int32_t count) = 0;
    // Loads every object of the file not loaded yet; 0 on success.
    virtual int LoadFileCompletely(const core::string& path) = 0;
    // Replaces out's contents with the instance IDs of a preload-data object's asset list, in order.
    virtual void GetPreloadDataAssetInstanceIDs(Object& preloadData, dynamic_array<InstanceID>& out) = 0;
};

// Null uninstalls; the caller keeps ownership. Without one, no stored manager can be found.
void SetGlobalManagerFiles(GlobalManagerFiles* files);
GlobalManagerFiles* GetGlobalManagerFiles();

// The ClassID of the preload-data asset class.
constexpr ClassID kPreloadDataClassID = 150;

// Loads the six managers that decide the window and graphics set-up, in the slot order 0, 1, 10,
// 6, 11, 18, stopping at the first one that is missing or not of its slot's class (that slot is
// left empty, the later ones untouched). A slot whose class has no implementation in this build
// is skipped, with a line saying so: its manager cannot be in data this build reads.
core::string LoadGlobalManagersEarly(const core::string& path);

// Loads the managers of the slots whose bit is set in slotMask (a missing one leaves its slot
// empty; a wrongly typed one is refused with an error and leaves it empty; one whose class this
// build lacks is not looked for), then the preload data
// of assetsPath and the assets it lists, then the rest of assetsPath.
core::string LoadGlobalManagers(const core::string& managersPath, const core::string& assetsPath,
                                std::int32_t slotMask);
