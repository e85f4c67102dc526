#include "Runtime/Assets/UnloadUnusedAssetsOperation.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/UnloadUnusedAssets.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
void UnloadUnusedSerializedFiles()
{
    if (PersistentObjectManager* manager = GetPersistentObjectManager())
        manager->UnloadUnusedStreams();
}
} // namespace

UnloadUnusedAssetsOperation::UnloadUnusedAssetsOperation(MemLabelIdentifier label, bool includeManagedReferences)
    : PreloadOperation(label), m_IncludeManagedReferences(includeManagedReferences)
{
}

void UnloadUnusedAssetsOperation::RunOnPreloadThread()
{
    UnloadUnusedSerializedFiles();
}

void UnloadUnusedAssetsOperation::CompleteOnMainThread()
{
    UnloadUnusedAssets(m_IncludeManagedReferences);
    SetProgress(1.0f);
}

void UnloadUnusedFilesOperation::RunOnPreloadThread()
{
    UnloadUnusedSerializedFiles();
}

UnloadUnusedAssetsOperation* QueueUnloadUnusedAssets(bool includeManagedReferences)
{
    UnloadUnusedAssetsOperation* operation =
        MOXEL_NEW(UnloadUnusedAssetsOperation, kMemDefault, kMemDefault, includeManagedReferences);
    if (operation != nullptr)
        GetPreloadManager()->AddToQueue(operation);
    return operation;
}

void UnloadUnusedAssetsAndWait(bool includeManagedReferences)
{
    if (UnloadUnusedAssetsOperation* operation = QueueUnloadUnusedAssets(includeManagedReferences))
        operation->Release();
    GetPreloadManager()->WaitForAllOperations();
}

UnloadUnusedFilesOperation* QueueUnloadUnusedFiles()
{
    UnloadUnusedFilesOperation* operation = MOXEL_NEW(UnloadUnusedFilesOperation, kMemSerialization, kMemSerialization);
    if (operation != nullptr)
        GetPreloadManager()->AddToQueue(operation);
    return operation;
}
