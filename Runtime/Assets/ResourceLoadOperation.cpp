#include "Runtime/Assets/ResourceLoadOperation.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/ResourceManager.h"

ResourceLoadOperation* CreateResourceLoadOperation(const core::string& path)
{
    ResourceLoadOperation* operation = MOXEL_NEW(ResourceLoadOperation, kMemFile, kMemFile);
    if (operation == nullptr)
        return nullptr;

    const ResourceManager* resources = GetResourceManager();
    ResourceRange range;
    if (resources != nullptr)
        range = path.empty() ? resources->GetContainerRange() : resources->GetPathRange(path);
    if (resources == nullptr || range.first == range.second)
    {
        operation->FinishWithoutLoading();
        return operation;
    }
    dynamic_array<InstanceID>& ids = operation->GetInstanceIDs();
    for (ResourceContainer::const_iterator entry = range.first; entry != range.second; ++entry)
        resources->GetDependencies(entry->second.GetInstanceID(), ids);
    GetPreloadManager()->AddToQueue(operation);
    return operation;
}
