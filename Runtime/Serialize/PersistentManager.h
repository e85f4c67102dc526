#pragma once
// PersistentObjectManager: the one process-wide owner of the serialized files the engine opens.
// Every file path gets a stream index that stays valid for the whole process (paths match without
// regard to ASCII letter case); a stream's SerializedFile opens on first use, with the resource
// images beside it, and closes again through the unload calls. Per open file it keeps the
// translation between the file's own numbering of referenced files (FileReference::m_FileID) and
// the stream indices, which the file-reference conversions use; the InstanceIDRemapper it owns
// gives file objects their instance IDs.
//
// The stream lock (Lock/Unlock, recursive) guards the streams, the path table, the file-ID
// tables, the active files and the remapper; LoadStream and the conversions expect the caller to
// hold it. The external-names lock is a leaf, taken inside the stream lock or alone.
//
// Paths named by the external-file table of a file are only followed when they stay inside the
// data folder: relative paths without "..", "archive:/" paths, and paths with a registered remap.

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/InstanceIDRemapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"

class Object;

struct StreamSlot
{
    SerializedFile* stream = nullptr; // counted reference; null while not open
    // Local identifiers of destroyed objects, never to be read again; label Serialization.
    dynamic_array<std::int64_t>* destroyedObjects = nullptr;
    std::int32_t openResult = kSerializedFileOpenSuccess; // of the last open attempt

    bool IsDestroyed(std::int64_t localIdentifier) const;
};

// An object produced for a load and not yet in the instance-ID map. A placeholder (readRequested
// false) was produced only so a reference to it could be handed out on the loading thread.
struct ActivationRecord
{
    InstanceID instanceID = 0;
    Object* object = nullptr;
    bool completed = false; // read, and its threaded awake step ran
    bool readRequested = false;
};

// Directions of SetActiveFile and ClearActiveFile.
enum ActiveFileDirection : int
{
    kActiveReadFile = 0,
    kActiveWriteFile = 1,
};

class PersistentObjectManager
{
public:
    explicit PersistentObjectManager(MemLabelIdentifier label);
    virtual ~PersistentObjectManager();
    PersistentObjectManager(const PersistentObjectManager&) = delete;
    PersistentObjectManager& operator=(const PersistentObjectManager&) = delete;

    // The path table: -1 for an unknown path without create. New paths get the next index and an
    // empty stream slot.
    virtual int FileIdentifierToIndex(const ExternalFileEntry& entry, bool create) = 0;
    virtual int PathNameToIndex(const core::string& path, bool create) = 0;
    virtual core::string IndexToPathName(int index) = 0;
    virtual ExternalFileEntry IndexToFileIdentifier(int index) = 0;

    void Lock() { m_StreamMutex.Lock(); }
    void Unlock() { m_StreamMutex.Unlock(); }

    // Opens the slot's file when it is not open and exists; the caller holds the stream lock and
    // passes an index the path table gave (the returned slot moves when new paths register).
    StreamSlot& LoadStream(int index);
    SerializedFile* GetSerializedFile(const core::string& path);
    SerializedFile* GetSerializedFile(int index);
    StreamSlot* GetStream(const core::string& path);
    // Opens filePath under the stream name; false when the stream is open already (reported), the
    // file is missing or does not open.
    bool LoadExternalStream(const core::string& name, const core::string& filePath, std::uint32_t options,
                            std::uint32_t offset, std::int32_t size);
    bool IsStreamLoaded(const core::string& path);
    bool IsExternalStream(const core::string& name);
    void UnloadStream(const core::string& path, bool freeDestroyedList);
    // Closes every open stream that is neither external nor holds destroyed objects, and prints
    // how many closed and how many stay open.
    void UnloadUnusedStreams();
    void UnloadAllStreams();
    void UnloadExternalStreams();
    // An empty target removes the key's remap; a second remap of a key leaves the first one.
    void SetPathRemap(const core::string& key, const core::string& target);
    // The remap target as stored, else the absolute path.
    core::string ResolvePath(const core::string& path);

    // File references of the file being read or written (no lock of their own).
    void FileReferenceToInstanceIDInFile(int index, const FileReference& reference, InstanceID& out);
    void FileReferenceToInstanceID(const FileReference& reference, InstanceID& out);
    void InstanceIDToFileReference(InstanceID id, FileReference& out);
    void SetActiveFile(int index, int direction);
    void ClearActiveFile(int direction);
    int GetActiveFile(int direction) const;

    // Instance IDs of file objects (each takes the stream lock unless it says otherwise).
    bool InstanceIDToSerializedObjectIdentifier(InstanceID id, SerializedObjectIdentifier& out);
    InstanceID SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
    std::int64_t InstanceIDToLocalIdentifier(InstanceID id);
    core::string InstanceIDToPathName(InstanceID id);
    InstanceID PathAndLocalIDToInstanceID(const core::string& path, std::int64_t localIdentifier);
    // No lock: the caller holds it.
    void FileIdentifierAndLocalIDToInstanceID(const ExternalFileEntry& entry, std::int64_t localIdentifier,
                                              InstanceID& out);
    // False for an unregistered path.
    bool ForgetFileInstanceIDs(const core::string& path);
    void GetLoadedInstanceIDsOfFile(const core::string& path, InstanceIDSet& out);
    void GetLoadedInstanceIDsOfFile(int index, InstanceIDSet& out);
    // No lock.
    void SetHighestInstanceID(std::uint32_t highest);
    // For callers that hold the stream lock.
    InstanceIDRemapper& GetRemapper() { return *m_Remapper; }

    // Notes the object's local identifier on its open stream's destroyed list; the caller holds
    // the stream lock. Unknown IDs and closed files note nothing.
    void RecordDestroyedObject(InstanceID id);

    // Loading objects. Objects are produced unregistered, read with the active read file set, given
    // their threaded awake step, and registered and woken (mode 3) only at integration. A load
    // asked for while an object is being read (a dereference from a Transfer body) is refused.
    // Lock order: stream lock, activation lock, instance-ID lock.
    //
    // The object registered and woken; null for IDs of no file, missing files and objects, destroyed
    // objects and failed production.
    Object* LoadObject(InstanceID id);
    // Reads without integrating: the object stays in the activation map.
    Object* ReadPersistentObject(InstanceID id);
    // For the loading thread: the registered object, one of the activation map, or a placeholder
    // produced now that the load in progress reads before it integrates.
    Object* InstanceIDToObjectThreaded(InstanceID id);
    Object* FindActivationObject(InstanceID id);
    Object* FindCompletedActivationObject(InstanceID id);
    // Entered with the activation lock held, which it releases: a completed object registered and
    // woken, else null.
    Object* IntegrateThreadedObject(InstanceID id);
    void IntegrateAllThreadedObjects();
    // Reads the placeholders (and those their reads produce), then integrates everything.
    void IntegratePendingActivations();
    void LoadRemainingActivations();
    bool HasPendingActivations();
    // The caller holds the stream lock. The file of an object that is in it and not destroyed.
    SerializedFile* GetFileIfObjectAvailable(int index, std::int64_t localIdentifier);
    bool IsObjectAvailableOnDisk(InstanceID id);
    // Forgets the ID's place on disk (noting it destroyed when asked) and clears a live object's
    // persistent bit; a live object that is not persistent is left alone.
    void MakeObjectUnpersistent(InstanceID id, bool recordAsDestroyed);
    // Reads a live file object again from its file and wakes it; false (reported) for an object of
    // no file or one no longer on disk.
    bool ReloadFromDisk(Object& object);

protected:
    // Appends one empty stream slot and file-ID tables for a newly registered path.
    bool AddStreamSlot();
    // Frees the remapper, the streams and the tables; the concrete class's destructor calls it
    // before its own path table goes.
    void DestroyStreams();

private:
    using FileIDTable = std::vector<std::pair<std::int32_t, std::int32_t>,
                                    stl_allocator<std::pair<std::int32_t, std::int32_t>, kMemSerialization>>;
    using FileIDTables = std::vector<FileIDTable, stl_allocator<FileIDTable, kMemSerialization>>;
    using RemapTable = std::vector<std::pair<core::string, core::string>,
                                   stl_allocator<std::pair<core::string, core::string>, kMemSerialization>>;
    using NameSet =
        std::set<core::string, std::less<core::string>, stl_allocator<core::string, kMemSerialization>>;

    static const std::int32_t* FindInTable(const FileIDTable& table, std::int32_t key);
    static void SetInTable(FileIDTable& table, std::int32_t key, std::int32_t value);
    void BuildFileIDTables(int index);
    bool IsExternalPathAllowed(const core::string& path);
    RemapTable::iterator FindRemap(const core::string& key);
    void CloseSlot(int index);
    ActivationRecord* GetOrProduceActivation(SerializedFile& file, int index, std::int64_t localIdentifier,
                                             InstanceID id, bool readRequested);
    Object* ProduceObjectFromFile(SerializedFile& file, std::int64_t localIdentifier, InstanceID id);
    void FreeActivations();

    using ActivationMap =
        std::map<InstanceID, ActivationRecord, std::less<InstanceID>,
                 stl_allocator<std::pair<const InstanceID, ActivationRecord>, kMemSerialization>>;

    MemLabelIdentifier m_MemLabel;
    dynamic_array<StreamSlot> m_Streams;
    FileIDTables m_GlobalToLocal;
    FileIDTables m_LocalToGlobal;
    InstanceIDRemapper* m_Remapper;
    RemapTable m_PathRemaps;
    std::int32_t m_ActiveReadFile = -1;
    std::int32_t m_ActiveWriteFile = -1;
    NameSet m_ExternalStreamNames;
    ActivationMap m_Activations;
    Mutex m_StreamMutex;
    Mutex m_ActivationMutex;
    Mutex m_ExternalNamesMutex;
};

// The player's manager: paths indexed by their ASCII lower-cased text, each kept in the letter
// case it was first registered with.
class PlayerPersistentObjectManager : public PersistentObjectManager
{
public:
    explicit PlayerPersistentObjectManager(MemLabelIdentifier label);
    ~PlayerPersistentObjectManager() override;

    int FileIdentifierToIndex(const ExternalFileEntry& entry, bool create) override;
    int PathNameToIndex(const core::string& path, bool create) override;
    core::string IndexToPathName(int index) override;
    ExternalFileEntry IndexToFileIdentifier(int index) override;

private:
    using PathIndex = std::map<core::string, std::int32_t, std::less<core::string>,
                               stl_allocator<std::pair<const core::string, std::int32_t>, kMemSerialization>>;
    using PathNames = std::vector<core::string, stl_allocator<core::string, kMemSerialization>>;

    PathIndex m_PathIndex;
    PathNames m_PathNames;
};

// The process-wide manager. Creation makes it the global instance, installs its file-reference
// conversions and its object loading for the object model (FileReferenceConverter,
// PersistentObjectBridge) and registers the safe-read type converters; destruction uninstalls
// both and frees the manager. Main thread, during start-up and shutdown.
void CreatePersistentObjectManager();
void DestroyPersistentObjectManager();
PersistentObjectManager* GetPersistentObjectManager();
