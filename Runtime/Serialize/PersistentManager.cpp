#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/PersistentObjectBridge.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferConverters.h"
#include "Runtime/SerializeIO/ResourceImage.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint64_t kStreamCacheBlockSize = 7168;
constexpr const char* kArchivePrefix = "archive:/";

bool IsBuiltinResourcesPath(const core::string& path)
{
    return StrICmp(path.c_str(), "library/moxel default resources") == 0 ||
           StrICmp(path.c_str(), "library/moxel editor resources") == 0;
}

ResourceImage* LoadResourceImageBeside(const core::string& path, const char* extension)
{
    const core::string imagePath = AppendPathNameExtension(path, extension);
    if (!PathIsFileCreated(imagePath))
        return nullptr;
    ResourceImage* image = MOXEL_NEW(ResourceImage, kMemFile);
    if (image != nullptr)
        LoadResourceImage(*image, imagePath);
    return image;
}

// Whether any '/' or '\' separated component of text is "..".
bool HasParentComponent(const char* text, size_t length)
{
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == '/' || text[i] == '\\')
        {
            if (i - start == 2 && text[start] == '.' && text[start + 1] == '.')
                return true;
            start = i + 1;
        }
    }
    return false;
}
} // namespace

bool StreamSlot::IsDestroyed(std::int64_t localIdentifier) const
{
    if (destroyedObjects == nullptr)
        return false;
    return std::find(destroyedObjects->begin(), destroyedObjects->end(), localIdentifier) !=
           destroyedObjects->end();
}

PersistentObjectManager::PersistentObjectManager(MemLabelIdentifier label)
    : m_MemLabel(label), m_Streams(label), m_Remapper(MOXEL_NEW(InstanceIDRemapper, kMemSerialization))
{
}

PersistentObjectManager::~PersistentObjectManager()
{
    DestroyStreams();
}

void PersistentObjectManager::DestroyStreams()
{
    FreeActivations();
    Mutex::AutoLock lock(m_StreamMutex);
    for (StreamSlot& slot : m_Streams)
    {
        if (slot.destroyedObjects != nullptr)
            MOXEL_DELETE(slot.destroyedObjects, kMemSerialization);
        slot.destroyedObjects = nullptr;
        if (slot.stream != nullptr)
            slot.stream->Release();
        slot.stream = nullptr;
    }
    if (m_Remapper != nullptr)
        MOXEL_DELETE(m_Remapper, kMemSerialization);
    m_Remapper = nullptr;
}

bool PersistentObjectManager::AddStreamSlot()
{
    if (m_Streams.size() == m_Streams.capacity() &&
        !m_Streams.reserve(m_Streams.empty() ? 1 : 2 * m_Streams.size()))
        return false;
    m_Streams.push_back(StreamSlot());
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
    return true;
}

const std::int32_t* PersistentObjectManager::FindInTable(const FileIDTable& table, std::int32_t key)
{
    const FileIDTable::const_iterator found = std::lower_bound(
        table.begin(), table.end(), key,
        [](const std::pair<std::int32_t, std::int32_t>& entry, std::int32_t k) { return entry.first < k; });
    return found != table.end() && found->first == key ? &found->second : nullptr;
}

void PersistentObjectManager::SetInTable(FileIDTable& table, std::int32_t key, std::int32_t value)
{
    const FileIDTable::iterator found = std::lower_bound(
        table.begin(), table.end(), key,
        [](const std::pair<std::int32_t, std::int32_t>& entry, std::int32_t k) { return entry.first < k; });
    if (found != table.end() && found->first == key)
        found->second = value;
    else
        table.emplace(found, key, value);
}

PersistentObjectManager::RemapTable::iterator PersistentObjectManager::FindRemap(const core::string& key)
{
    const RemapTable::iterator found =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), key,
                         [](const std::pair<core::string, core::string>& entry, const core::string& k)
                         { return StrICmp(entry.first.c_str(), k.c_str()) < 0; });
    if (found != m_PathRemaps.end() && StrICmp(found->first.c_str(), key.c_str()) == 0)
        return found;
    return m_PathRemaps.end();
}

void PersistentObjectManager::SetPathRemap(const core::string& key, const core::string& target)
{
    const RemapTable::iterator existing = FindRemap(key);
    if (target.empty())
    {
        if (existing != m_PathRemaps.end())
            m_PathRemaps.erase(existing);
        return;
    }
    if (existing != m_PathRemaps.end())
        return;
    const RemapTable::iterator position =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), key,
                         [](const std::pair<core::string, core::string>& entry, const core::string& k)
                         { return StrICmp(entry.first.c_str(), k.c_str()) < 0; });
    m_PathRemaps.emplace(position, core::string(key, kMemSerialization),
                         core::string(target, kMemSerialization));
}

core::string PersistentObjectManager::ResolvePath(const core::string& path)
{
    const RemapTable::iterator remap = FindRemap(path);
    if (remap != m_PathRemaps.end())
        return remap->second;
    return PathToAbsolutePath(path);
}

bool PersistentObjectManager::IsExternalPathAllowed(const core::string& path)
{
    if (FindRemap(path) != m_PathRemaps.end())
        return true;
    const char* text = path.c_str();
    const size_t length = path.size();
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    if (HasParentComponent(text, length))
        return false;
    const size_t prefixLength = 9; // "archive:/"
    if (StrNICmp(text, kArchivePrefix, prefixLength) == 0)
        return true;
    if (length > 0 && (text[0] == '/' || text[0] == '\\'))
        return false;
    // Any other scheme or drive ("mem:/", "c:") names something outside the data folder.
    return path.find(':') == core::string::npos;
}

StreamSlot& PersistentObjectManager::LoadStream(int index)
{
    if (m_Streams[index].stream != nullptr)
        return m_Streams[index];
    const core::string name = IndexToPathName(index);
    if (name.empty())
        return m_Streams[index];
    const core::string resolved = ResolvePath(name);
    if (!PathIsFileCreated(resolved))
        return m_Streams[index];

    const std::uint32_t options =
        IsBuiltinResourcesPath(name) ? static_cast<std::uint32_t>(kSerializedFileBuiltinResources) : 0u;
    SerializedFile* file = MOXEL_NEW(SerializedFile, kMemSerialization, kMemSerialization);
    if (file == nullptr)
    {
        m_Streams[index].openResult = kSerializedFileOpenInvalid;
        return m_Streams[index];
    }
    ResourceImage* images[3] = {LoadResourceImageBeside(resolved, "resG"),
                                LoadResourceImageBeside(resolved, "res"), nullptr};
    m_Streams[index].stream = file;
    const int result = file->Open(resolved, images, kStreamCacheBlockSize, false, options, 0, -1);
    m_Streams[index].openResult = result;
    if (result != kSerializedFileOpenSuccess)
    {
        file->Release();
        m_Streams[index].stream = nullptr;
        return m_Streams[index];
    }
    BuildFileIDTables(index);
    return m_Streams[index];
}

void PersistentObjectManager::BuildFileIDTables(int index)
{
    SerializedFile* file = m_Streams[index].stream;
    const std::uint32_t count = file->GetExternalCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const ExternalFileEntry entry = file->GetExternal(i);
        if (!IsExternalPathAllowed(entry.path))
        {
            const core::string own = IndexToPathName(index);
            ErrorString(
                FormatString("The serialized file '%s' refers to the file '%s' outside the data folder; "
                             "references into it are left empty.",
                             own.c_str(), entry.path.c_str())
                    .c_str());
            continue;
        }
        // Registering a path may grow the slot and table arrays: index them afresh afterwards.
        const int global = FileIdentifierToIndex(entry, true);
        if (global < 0)
            continue;
        const std::int32_t local = static_cast<std::int32_t>(i + 1);
        SetInTable(m_GlobalToLocal[index], global, local);
        SetInTable(m_LocalToGlobal[index], local, global);
    }
    SetInTable(m_GlobalToLocal[index], index, 0);
    SetInTable(m_LocalToGlobal[index], 0, index);
}

SerializedFile* PersistentObjectManager::GetSerializedFile(const core::string& path)
{
    return GetSerializedFile(PathNameToIndex(path, true));
}

SerializedFile* PersistentObjectManager::GetSerializedFile(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Streams.size())
        return nullptr;
    return LoadStream(index).stream;
}

StreamSlot* PersistentObjectManager::GetStream(const core::string& path)
{
    const int index = PathNameToIndex(path, true);
    if (index < 0)
        return nullptr;
    return &LoadStream(index);
}

bool PersistentObjectManager::LoadExternalStream(const core::string& name, const core::string& filePath,
                                                 std::uint32_t options, std::uint32_t offset,
                                                 std::int32_t size)
{
    Mutex::AutoLock lock(m_StreamMutex);
    const int index = PathNameToIndex(name, true);
    if (index < 0)
        return false;
    if (m_Streams[index].stream != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!PathIsFileCreated(filePath))
        return false;
    SerializedFile* file = MOXEL_NEW(SerializedFile, kMemSerialization, kMemSerialization);
    if (file == nullptr)
        return false;
    m_Streams[index].stream = file;
    const int result = file->Open(filePath, nullptr, kStreamCacheBlockSize, false, options, offset, size);
    m_Streams[index].openResult = result;
    if (result != kSerializedFileOpenSuccess)
    {
        file->Release();
        m_Streams[index].stream = nullptr;
        return false;
    }
    file->SetExternal(true);
    BuildFileIDTables(index);
    Mutex::AutoLock namesLock(m_ExternalNamesMutex);
    m_ExternalStreamNames.insert(core::string(name, kMemSerialization));
    return true;
}

bool PersistentObjectManager::IsStreamLoaded(const core::string& path)
{
    Mutex::AutoLock lock(m_StreamMutex);
    const int index = PathNameToIndex(path, false);
    return index >= 0 && m_Streams[index].stream != nullptr;
}

bool PersistentObjectManager::IsExternalStream(const core::string& name)
{
    Mutex::AutoLock lock(m_ExternalNamesMutex);
    return m_ExternalStreamNames.find(name) != m_ExternalStreamNames.end();
}

void PersistentObjectManager::CloseSlot(int index)
{
    StreamSlot& slot = m_Streams[index];
    slot.stream->Release();
    slot.stream = nullptr;
    m_GlobalToLocal[index].clear();
    m_LocalToGlobal[index].clear();
}

void PersistentObjectManager::UnloadStream(const core::string& path, bool freeDestroyedList)
{
    Mutex::AutoLock lock(m_StreamMutex);
    const int index = PathNameToIndex(path, false);
    if (index < 0 || m_Streams[index].stream == nullptr)
        return;
    StreamSlot& slot = m_Streams[index];
    if (freeDestroyedList && slot.destroyedObjects != nullptr)
    {
        MOXEL_DELETE(slot.destroyedObjects, kMemSerialization);
        slot.destroyedObjects = nullptr;
    }
    CloseSlot(index);
    Mutex::AutoLock namesLock(m_ExternalNamesMutex);
    m_ExternalStreamNames.erase(path);
}

void PersistentObjectManager::UnloadUnusedStreams()
{
    Mutex::AutoLock lock(m_StreamMutex);
    int unloaded = 0;
    int loaded = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamSlot& slot = m_Streams[i];
        if (slot.stream == nullptr)
            continue;
        const bool holdsDestroyed = slot.destroyedObjects != nullptr && !slot.destroyedObjects->empty();
        if (slot.stream->IsExternal() || holdsDestroyed)
        {
            ++loaded;
            continue;
        }
        if (slot.destroyedObjects != nullptr)
        {
            MOXEL_DELETE(slot.destroyedObjects, kMemSerialization);
            slot.destroyedObjects = nullptr;
        }
        CloseSlot(static_cast<int>(i));
        ++unloaded;
    }
    LogPrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, loaded);
}

void PersistentObjectManager::UnloadAllStreams()
{
    Mutex::AutoLock lock(m_StreamMutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_Streams[i].stream != nullptr)
            CloseSlot(static_cast<int>(i));
    }
}

void PersistentObjectManager::UnloadExternalStreams()
{
    Mutex::AutoLock lock(m_StreamMutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_Streams[i].stream != nullptr && m_Streams[i].stream->IsExternal())
            CloseSlot(static_cast<int>(i));
    }
    Mutex::AutoLock namesLock(m_ExternalNamesMutex);
    m_ExternalStreamNames.clear();
}

void PersistentObjectManager::FileReferenceToInstanceIDInFile(int index, const FileReference& reference,
                                                              InstanceID& out)
{
    out = 0;
    if (reference.m_PathID == 0)
        return;
    if (reference.m_FileID != 0)
    {
        if (index < 0 || static_cast<size_t>(index) >= m_LocalToGlobal.size())
            return;
        const std::int32_t* global = FindInTable(m_LocalToGlobal[index], reference.m_FileID);
        if (global == nullptr)
            return;
        index = *global;
    }
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = index;
    identifier.localIdentifierInFile = reference.m_PathID;
    out = m_Remapper->SerializedObjectIdentifierToInstanceID(identifier);
}

void PersistentObjectManager::FileReferenceToInstanceID(const FileReference& reference, InstanceID& out)
{
    FileReferenceToInstanceIDInFile(m_ActiveReadFile, reference, out);
}

void PersistentObjectManager::InstanceIDToFileReference(InstanceID id, FileReference& out)
{
    out = FileReference{0, 0};
    SerializedObjectIdentifier identifier;
    if (id == 0 || !m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier))
        return;
    const int writeFile = m_ActiveWriteFile;
    if (writeFile < 0 || static_cast<size_t>(writeFile) >= m_Streams.size())
        return;
    std::int32_t localFileID;
    if (const std::int32_t* known = FindInTable(m_GlobalToLocal[writeFile], identifier.serializedFileIndex))
    {
        localFileID = *known;
    }
    else
    {
        SerializedFile* file = m_Streams[writeFile].stream;
        if (file == nullptr || !file->AddExternal(IndexToFileIdentifier(identifier.serializedFileIndex)))
            return;
        localFileID = static_cast<std::int32_t>(file->GetExternalCount());
        SetInTable(m_GlobalToLocal[writeFile], identifier.serializedFileIndex, localFileID);
        SetInTable(m_LocalToGlobal[writeFile], localFileID, identifier.serializedFileIndex);
    }
    out.m_FileID = localFileID;
    out.m_PathID = identifier.localIdentifierInFile;
}

void PersistentObjectManager::SetActiveFile(int index, int direction)
{
    (direction == kActiveWriteFile ? m_ActiveWriteFile : m_ActiveReadFile) = index;
}

void PersistentObjectManager::ClearActiveFile(int direction)
{
    SetActiveFile(-1, direction);
}

int PersistentObjectManager::GetActiveFile(int direction) const
{
    return direction == kActiveWriteFile ? m_ActiveWriteFile : m_ActiveReadFile;
}

bool PersistentObjectManager::InstanceIDToSerializedObjectIdentifier(InstanceID id,
                                                                     SerializedObjectIdentifier& out)
{
    Mutex::AutoLock lock(m_StreamMutex);
    return m_Remapper->InstanceIDToSerializedObjectIdentifier(id, out);
}

InstanceID
PersistentObjectManager::SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    Mutex::AutoLock lock(m_StreamMutex);
    return m_Remapper->SerializedObjectIdentifierToInstanceID(identifier);
}

std::int64_t PersistentObjectManager::InstanceIDToLocalIdentifier(InstanceID id)
{
    Mutex::AutoLock lock(m_StreamMutex);
    SerializedObjectIdentifier identifier;
    return m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier)
               ? identifier.localIdentifierInFile
               : 0;
}

core::string PersistentObjectManager::InstanceIDToPathName(InstanceID id)
{
    Mutex::AutoLock lock(m_StreamMutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier))
        return core::string(kMemString);
    return IndexToPathName(identifier.serializedFileIndex);
}

InstanceID PersistentObjectManager::PathAndLocalIDToInstanceID(const core::string& path,
                                                               std::int64_t localIdentifier)
{
    Mutex::AutoLock lock(m_StreamMutex);
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = PathNameToIndex(path, true);
    identifier.localIdentifierInFile = localIdentifier;
    return m_Remapper->SerializedObjectIdentifierToInstanceID(identifier);
}

void PersistentObjectManager::FileIdentifierAndLocalIDToInstanceID(const ExternalFileEntry& entry,
                                                                   std::int64_t localIdentifier,
                                                                   InstanceID& out)
{
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = FileIdentifierToIndex(entry, true);
    identifier.localIdentifierInFile = localIdentifier;
    out = m_Remapper->SerializedObjectIdentifierToInstanceID(identifier);
}

bool PersistentObjectManager::ForgetFileInstanceIDs(const core::string& path)
{
    Mutex::AutoLock lock(m_StreamMutex);
    const int index = PathNameToIndex(path, false);
    if (index < 0)
        return false;
    dynamic_array<InstanceID> removed(kMemTempAlloc);
    m_Remapper->RemoveFile(index, removed);
    return true;
}

void PersistentObjectManager::GetLoadedInstanceIDsOfFile(const core::string& path, InstanceIDSet& out)
{
    Mutex::AutoLock lock(m_StreamMutex);
    const int index = PathNameToIndex(path, false);
    if (index >= 0)
        m_Remapper->GetLoadedInstanceIDsOfFile(index, out);
}

void PersistentObjectManager::GetLoadedInstanceIDsOfFile(int index, InstanceIDSet& out)
{
    Mutex::AutoLock lock(m_StreamMutex);
    m_Remapper->GetLoadedInstanceIDsOfFile(index, out);
}

void PersistentObjectManager::SetHighestInstanceID(std::uint32_t highest)
{
    m_Remapper->SetHighestInstanceID(highest);
}

void PersistentObjectManager::RecordDestroyedObject(InstanceID id)
{
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier) ||
        static_cast<size_t>(identifier.serializedFileIndex) >= m_Streams.size())
        return;
    StreamSlot& slot = LoadStream(identifier.serializedFileIndex);
    if (slot.stream == nullptr)
        return;
    if (slot.destroyedObjects == nullptr)
    {
        slot.destroyedObjects = MOXEL_NEW(dynamic_array<std::int64_t>, kMemSerialization, kMemSerialization);
        if (slot.destroyedObjects == nullptr)
            return;
    }
    slot.destroyedObjects->push_back(identifier.localIdentifierInFile);
}

PlayerPersistentObjectManager::PlayerPersistentObjectManager(MemLabelIdentifier label)
    : PersistentObjectManager(label)
{
}

PlayerPersistentObjectManager::~PlayerPersistentObjectManager()
{
    DestroyStreams();
}

int PlayerPersistentObjectManager::FileIdentifierToIndex(const ExternalFileEntry& entry, bool create)
{
    return PathNameToIndex(entry.path, create);
}

int PlayerPersistentObjectManager::PathNameToIndex(const core::string& path, bool create)
{
    Lock();
    core::string lowered(path, kMemSerialization);
    for (size_t i = 0; i < lowered.size(); ++i)
    {
        const char c = lowered[i];
        if (c >= 'A' && c <= 'Z')
            lowered[i] = static_cast<char>(c - 'A' + 'a');
    }
    int result = -1;
    const PathIndex::const_iterator found = m_PathIndex.find(lowered);
    if (found != m_PathIndex.end())
        result = found->second;
    else if (create && AddStreamSlot())
    {
        result = static_cast<int>(m_PathNames.size());
        m_PathIndex.emplace(lowered, result);
        m_PathNames.push_back(core::string(path, kMemSerialization));
    }
    Unlock();
    return result;
}

core::string PlayerPersistentObjectManager::IndexToPathName(int index)
{
    Lock();
    core::string result = index >= 0 && static_cast<size_t>(index) < m_PathNames.size()
                              ? m_PathNames[index]
                              : core::string(kMemString);
    Unlock();
    return result;
}

ExternalFileEntry PlayerPersistentObjectManager::IndexToFileIdentifier(int index)
{
    ExternalFileEntry entry;
    entry.path = core::string(IndexToPathName(index), kMemString);
    return entry;
}

namespace
{
// The object model's file-reference conversions, forwarded to the manager.
class ManagerFileReferenceConverter : public FileReferenceConverter
{
public:
    void FileReferenceToInstanceID(const FileReference& reference, InstanceID& out) override
    {
        GetPersistentObjectManager()->FileReferenceToInstanceID(reference, out);
    }
    void InstanceIDToFileReference(InstanceID id, FileReference& out) override
    {
        GetPersistentObjectManager()->InstanceIDToFileReference(id, out);
    }
};

// The object model's loading of positive IDs, forwarded to the manager.
class ManagerObjectBridge : public PersistentObjectBridge
{
public:
    Object* LoadObject(InstanceID id) override { return GetPersistentObjectManager()->LoadObject(id); }
    Object* FindObjectForLoadingThread(InstanceID id) override
    {
        return GetPersistentObjectManager()->InstanceIDToObjectThreaded(id);
    }
    Object* FindObjectBeingLoaded(InstanceID id) override
    {
        return GetPersistentObjectManager()->FindCompletedActivationObject(id);
    }
    bool IsObjectAvailableOnDisk(InstanceID id) override
    {
        return GetPersistentObjectManager()->IsObjectAvailableOnDisk(id);
    }
    void MakeObjectUnpersistent(InstanceID id, int mode) override
    {
        GetPersistentObjectManager()->MakeObjectUnpersistent(id, mode == 1);
    }
};

// The start-up loading of the global managers' files, through the manager, on the main thread.
class ManagerGlobalFiles : public GlobalManagerFiles
{
public:
    InstanceID GetInstanceIDFromPathAndFileID(const core::string& path, std::int64_t localID) override
    {
        return GetPersistentObjectManager()->PathAndLocalIDToInstanceID(path, localID);
    }
    void LoadObjects(const InstanceID* ids, std::int32_t count) override
    {
        PersistentObjectManager& manager = *GetPersistentObjectManager();
        manager.Lock();
        LoadProgress progress;
        manager.LoadObjectsThreaded(ids, count, progress);
        manager.IntegrateAllThreadedObjects();
        manager.Unlock();
    }
    int LoadFileCompletely(const core::string& path) override
    {
        return GetPersistentObjectManager()->LoadFileCompletely(path) ? 1 : 0;
    }
    void GetPreloadDataAssetInstanceIDs(Object& preloadData, dynamic_array<InstanceID>& out) override
    {
        // PreloadData is registered without a stored body in this build, so no asset list is read
        // into it; the assets file is still loaded whole right after.
        (void)preloadData;
        out.clear();
    }
};

PersistentObjectManager* s_Manager = nullptr;
ManagerFileReferenceConverter s_Converter;
ManagerObjectBridge s_Bridge;
ManagerGlobalFiles s_GlobalFiles;
} // namespace

void CreatePersistentObjectManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = MOXEL_NEW(PlayerPersistentObjectManager, kMemManager, kMemManager);
    if (s_Manager == nullptr)
        return;
    SetFileReferenceConverter(&s_Converter);
    SetPersistentObjectBridge(&s_Bridge);
    SetGlobalManagerFiles(&s_GlobalFiles);
    RegisterTypeConverters();
}

void DestroyPersistentObjectManager()
{
    if (s_Manager == nullptr)
        return;
    if (GetFileReferenceConverter() == &s_Converter)
        SetFileReferenceConverter(nullptr);
    if (GetPersistentObjectBridge() == &s_Bridge)
        SetPersistentObjectBridge(nullptr);
    if (GetGlobalManagerFiles() == &s_GlobalFiles)
        SetGlobalManagerFiles(nullptr);
    MOXEL_DELETE(s_Manager, kMemManager);
    s_Manager = nullptr;
}

PersistentObjectManager* GetPersistentObjectManager()
{
    return s_Manager;
}
