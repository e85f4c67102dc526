#include "Runtime/Assets/AssetBundleUnload.h"

#include <algorithm>

#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Assets/AssetBundleArchivePaths.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/CachingManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// Only folders of the in-memory file system are the loader's own temporary folders; nothing else is
// deleted.
const char* const kMemoryFolderPrefix = "mem:/";

void CollectSerializedFilePaths(ArchiveStorageReader& archive, dynamic_array<core::string>& files)
{
    const ArchiveDirectory& directory = archive.GetDirectory();
    if (directory.empty())
        return;
    const core::string prefix = GetAssetBundleArchivePathPrefix(directory[0].path);
    for (const ArchiveNode& node : directory)
    {
        if ((node.flags & kArchiveNodeSerializedFile) != 0)
            files.push_back(AppendPathName(prefix, node.path));
    }
}

// Objects of the files that a threaded load has read and not handed to the main thread yet would
// otherwise come alive after their files are gone: they are integrated now, so that the deletion
// of the files' loaded objects takes them too. The stream lock waits for a load in progress.
void IntegrateWaitingObjectsOfFiles(PersistentObjectManager& manager,
                                    const dynamic_array<core::string>& files)
{
    manager.Lock();
    dynamic_array<InstanceID> waiting(kMemTempAlloc);
    manager.HandOverActivations(waiting);
    for (const InstanceID id : waiting)
    {
        const core::string path = manager.InstanceIDToPathName(id);
        if (std::find(files.begin(), files.end(), path) == files.end())
            continue;
        // Held only for moments by the loading thread's bookkeeping.
        while (!manager.TryLockActivations())
            Thread::Sleep(0);
        manager.IntegrateThreadedObject(id);
    }
    manager.Unlock();
}
} // namespace

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects)
{
    if (bundle == nullptr)
        return;
    AssetBundleManager* bundles = GetAssetBundleManager();
    if (bundles != nullptr)
        bundles->UnregisterAssetBundle(bundle);

    ArchiveStorageReader* archive = bundle->GetArchiveStorage();
    if (archive == nullptr)
    {
        ErrorString("Resource file has already been unloaded.");
        return;
    }
    const core::string folder = bundle->GetDataFolder();
    const bool folderIsCached = bundle->IsDataFolderCached();
    const InstanceID bundleID = bundle->GetInstanceID();

    dynamic_array<core::string> files(kMemFile);
    CollectSerializedFilePaths(*archive, files);
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager != nullptr)
    {
        if (unloadAllLoadedObjects)
            IntegrateWaitingObjectsOfFiles(*manager, files);
        for (const core::string& path : files)
        {
            if (unloadAllLoadedObjects)
            {
                InstanceIDSet loaded;
                manager->GetLoadedInstanceIDsOfFile(path, loaded);
                for (const InstanceID id : loaded)
                {
                    // The bundle object goes last, below.
                    if (id != bundleID)
                        DeleteObjectByInstanceID(id);
                }
            }
            manager->ForgetFileInstanceIDs(path);
        }
    }

    bundle->SetArchiveStorage(nullptr);
    bundle->SetDataFolder(core::string(), false);
    if (bundles != nullptr)
    {
        // A dependency walk on the preload thread reads bundles it found in the instance-ID map
        // under the read lock: the bundle goes only once no walk can still be reading it.
        ReadWriteLock::AutoWriteLock lock(bundles->GetLock());
        DeleteObject(bundle);
    }
    else
        DeleteObject(bundle);

    UnloadAssetBundleStreams(files);
    if (ArchiveFileSystem* archives = GetArchiveFileSystem())
        archives->RemoveArchive(archive);
    archive->Release();

    if (folder.empty())
        return;
    if (folderIsCached)
    {
        // The cache keeps the version; it is only no longer in use here.
        if (CachingManager* caching = GetCachingManagerIfCreated())
            caching->UnlockVersionFolder(folder);
    }
    else if (BeginsWith(folder.c_str(), kMemoryFolderPrefix))
    {
        PathDeleteFileOrDirectory(folder);
        if (HasFileSystem())
            GetFileSystem()->ReleaseMemoryFileSystem();
    }
}

void UnloadAllAssetBundles(bool unloadAllLoadedObjects)
{
    AssetBundleManager* bundles = GetAssetBundleManager();
    if (bundles == nullptr)
        return;
    dynamic_array<LoadedAssetBundle> loaded(kMemTempAlloc);
    bundles->GetLoadedAssetBundles(loaded);
    for (const LoadedAssetBundle& entry : loaded)
        UnloadAssetBundle(entry.bundle, unloadAllLoadedObjects);
}
