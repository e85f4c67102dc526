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

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/ActivationMap.h"
#include "Runtime/Serialize/InstanceIDRemapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"

class LoadedObjectAwakeQueue;
class Object;

struct StreamSlot
{
    SerializedFile* stream = nullptr; // counted reference; null while not open
    // Local identifiers of destroyed objects, never to be read again; label Serialization.
    dynamic_array<std::int64_t>* destroyedObjects = nullptr;
    std::int32_t openResult = kSerializedFileOpenSuccess; // of the last open attempt

    bool IsDestroyed(std::int64_t localIdentifier) const;
};

// The progress of one threaded load, owned by the caller for the length of the load. Every entry
// of an ID list advances done by one (to at most total), whether it loads or not; the target, when
// set, then receives weight * done / total, or 1 when total is 0. The callbacks run on the loading
// thread for every object read and completed, in array order.
struct LoadProgress
{
    struct Callback
    {
        void (*function)(Object* object, void* userData);
        void* userData;
    };

    explicit LoadProgress(float* progressTarget = nullptr, float progressWeight = 0.0f,
                          float objectTotal = 0.0f)
        : target(progressTarget), weight(progressWeight), total(objectTotal), callbacks(kMemSerialization)
    {
    }

    void Step();
    void CallCallbacks(Object* object) const;

    float* target;
    float weight;
    float total;
    float done = 0.0f;
    dynamic_array<Callback> callbacks;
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

    // What files hold, answered from the open files' object tables and the remapper without
    // producing or reading any object (a file not open yet is opened). Each takes the stream lock
    // unless it says otherwise; unknown IDs, unregistered paths, missing files and objects give
    // null, -1 or nothing, and nothing is reported.
    //
    // The class the file records for the ID's object; the destroyed lists are not consulted.
    const TypeInfo* GetSerializedType(InstanceID id);
    // The class recorded for the local identifier of the file (the path is registered).
    const TypeInfo* GetSerializedTypeInFile(const core::string& path, std::int64_t localIdentifier);
    // One entry appended per ID, in order.
    void GetSerializedTypes(const dynamic_array<InstanceID>& ids, dynamic_array<const TypeInfo*>& outTypes);
    // Also the remapper's identifier of each ID ({-1, 0} for an unknown one).
    void GetSerializedTypesAndIdentifiers(const dynamic_array<InstanceID>& ids,
                                          dynamic_array<const TypeInfo*>& outTypes,
                                          dynamic_array<SerializedObjectIdentifier>& outIdentifiers);
    // No lock: the caller holds the stream lock.
    void GetSerializedTypeAndIdentifier(InstanceID id, const TypeInfo*& outType,
                                        SerializedObjectIdentifier& outIdentifier);
    // The class of a live object, else that of its file entry when the class can be produced.
    const TypeInfo* GetTypeOfInstanceID(InstanceID id);
    ClassID GetClassIDOfInstanceID(InstanceID id);
    // The producible objects of the file that were not destroyed, in table order, appended with
    // their classes.
    void GetLocalIDsAndTypesOfFile(const core::string& path, dynamic_array<std::int64_t>& outLocalIDs,
                                   dynamic_array<const TypeInfo*>& outTypes);
    // Appends the producible objects of the file, then removes from the whole list every local
    // identifier destroyed in that file.
    void GetLocalIDsOfFile(const core::string& path, dynamic_array<std::int64_t>& localIDs);
    // The IDs of the file's objects (made for those that have none yet) and of its objects that
    // are live, including live ones its table no longer lists.
    void GetInstanceIDsOfFile(const core::string& path, InstanceIDSet& out);
    // The same in ascending order, replacing out's contents.
    void GetSortedInstanceIDsOfFile(const core::string& path, dynamic_array<InstanceID>& out);
    int CountInstanceIDsOfFile(const core::string& path);

    // Threaded loading. The preload thread reads whole files or lists of objects holding the stream
    // lock throughout; every object read waits, completed, in the activation map until the main
    // thread integrates it (registers it and wakes it with mode 3). The main thread never waits for
    // the stream lock to integrate: it tries the activation lock (TryLockActivations) and, when it
    // got it, calls IntegrateThreadedObject, which releases it.
    //
    // Reads the listed local identifiers of the file (count -1: every object not destroyed) into
    // the activation map, writing their IDs to outIDs when given. With useIDRange the IDs of the
    // file's objects are computed from one range of new IDs, the objects are not persistent and
    // stay tied to the file only while the load runs. Entries already loaded or waiting are left
    // alone. True (failed) when the file does not open; nothing else happens then.
    bool LoadFileThreaded(const core::string& path, const std::int64_t* localIDs, InstanceID* outIDs,
                          int count, bool useIDRange, LoadProgress& progress);
    // Reads every object of the file and integrates everything read; true when the file does not
    // open. For the main thread.
    bool LoadFileCompletely(const core::string& path);
    // Reads the listed objects that are neither live nor waiting; unknown, destroyed and missing
    // ones are skipped.
    void LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress& progress);
    // Sets to 0 every ID that waits in the activation map or is live.
    void FilterLoadedInstanceIDs(InstanceID* ids, int count);
    // Runs the threaded awake step of the ID's record and marks it completed.
    void CompleteActivation(InstanceID id);
    // Appends the IDs of every waiting object in the order they are to be woken (the awake queue's
    // bucket order, then ascending ID), leaving the records in place: the preload operation moves
    // them into its integration queue for the main thread.
    void HandOverActivations(dynamic_array<InstanceID>& out);
    // Moves the listed IDs' waiting objects into the caller's awake queue (in list order) and
    // forgets their records; IDs without a record are skipped.
    void ExtractActivations(const InstanceID* ids, int count, LoadedObjectAwakeQueue& queue);
    // The main thread's attempt on the activation lock; on success IntegrateThreadedObject follows.
    bool TryLockActivations() { return m_ActivationMutex.TryLock(); }

    // Once set (by the preload manager's stop request), loads end at their next check; nothing
    // clears it.
    void StopLoading() { m_StopLoading.store(true, std::memory_order_relaxed); }
    bool IsLoadingStopped() const { return m_StopLoading.load(std::memory_order_relaxed); }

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
    // The object of id's activation record, produced (and the record inserted) when there is none;
    // null when production failed. position receives the record's place for CompleteActivation.
    // A loader that knows the ID it asks for next passes it as upcomingID, so that its place in
    // the map is fetched into the cache meanwhile.
    Object* GetOrProduceActivation(SerializedFile& file, int index, std::int64_t localIdentifier,
                                   InstanceID id, bool readRequested, std::size_t& position,
                                   InstanceID upcomingID = 0);
    // CompleteActivation of a record whose place GetOrProduceActivation gave.
    void CompleteActivationAt(InstanceID id, std::size_t position);
    // Produces the object unregistered; a script behaviour is bound to the script its file records
    // for it before any data is read. The caller holds the stream and activation locks.
    Object* ProduceObjectFromFile(SerializedFile& file, int index, std::int64_t localIdentifier,
                                  InstanceID id);
    // A script behaviour's script: the object being loaded under the ID, else the live one.
    void BindProducedBehaviourScript(Object& behaviour, int index, const FileReference& script);
    void FreeActivations();
    // The queries over a stream index; the caller holds the stream lock.
    const TypeInfo* GetSerializedTypeOfIdentifier(const SerializedObjectIdentifier& identifier);
    void GetLocalIDsOfStream(int index, dynamic_array<std::int64_t>& localIDs);
    void GetInstanceIDsOfStream(int index, InstanceIDSet& out);
    // Computes the IDs of a whole-file load; false when no range could stand for them.
    bool AssignRangeInstanceIDs(int index, const std::int64_t* localIDs, InstanceID* ids, int count);
    void ReadFileObjects(SerializedFile& file, int index, const std::int64_t* localIDs, const InstanceID* ids,
                         int count, bool persistent, LoadProgress& progress);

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
    std::atomic<bool> m_StopLoading{false};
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

// The text a caller reports when the file of path failed to open: the unknown-error text for a file
// that could not be registered or was unreadable, the version text for a file of a newer format,
// and an empty string otherwise (including a file that does not exist). Takes the stream lock.
core::string GetLoadErrorText(PersistentObjectManager& manager, const core::string& path);

// The process-wide manager. Creation makes it the global instance, installs its file-reference
// conversions, its object loading and its global-manager file access for the object model
// (FileReferenceConverter, PersistentObjectBridge, GlobalManagerFiles) and registers the safe-read type
// converters; destruction uninstalls both and frees the manager. Main thread, during start-up and shutdown.
void CreatePersistentObjectManager();
void DestroyPersistentObjectManager();
PersistentObjectManager* GetPersistentObjectManager();
