#include "Runtime/BaseClasses/UnusedAssetReachability.h"

namespace
{
struct ScanEntry
{
    ClassID classID;
    UnusedAssetScanFunction function;
};

constexpr int kMaxScanFunctions = 16;
// Constant-initialised, so registrations from static constructors of any unit land here.
ScanEntry s_ScanFunctions[kMaxScanFunctions] = {};
int s_ScanFunctionCount = 0;

const ManagedReferenceQueries* s_ManagedQueries = nullptr;
} // namespace

bool RegisterUnusedAssetScanFunction(ClassID classID, UnusedAssetScanFunction function)
{
    if (function == nullptr || FindUnusedAssetScanFunction(classID) != nullptr ||
        s_ScanFunctionCount == kMaxScanFunctions)
        return false;
    s_ScanFunctions[s_ScanFunctionCount++] = ScanEntry{classID, function};
    return true;
}

UnusedAssetScanFunction FindUnusedAssetScanFunction(ClassID classID)
{
    for (int i = 0; i < s_ScanFunctionCount; ++i)
    {
        if (s_ScanFunctions[i].classID == classID)
            return s_ScanFunctions[i].function;
    }
    return nullptr;
}

const ManagedReferenceQueries* SetManagedReferenceQueries(const ManagedReferenceQueries* queries)
{
    const ManagedReferenceQueries* previous = s_ManagedQueries;
    s_ManagedQueries = queries;
    return previous;
}

const ManagedReferenceQueries* GetManagedReferenceQueries()
{
    return s_ManagedQueries;
}
