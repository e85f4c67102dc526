#pragma once
// SerializedFile: one opened serialized file. Open reads and checks the header and the metadata
// (the type table with optional stored type trees, the object table, script types and externals)
// and ReadObject reads one object's bytes into an object the caller produced, with the stream
// reader, the byte-swapped reader or, when the stored layout differs from the class's current
// one, the safe reader. Every count, index, offset and size taken from the file is checked before
// it is used; a file that fails a check does not open.
//
// The persistent manager creates a file with MOXEL_NEW under the label it passes to the
// constructor, opens it once, reads from it on one thread at a time (ReadObject moves the shared
// cacher and caches per-type layout comparisons) and gives it up with Release; only the reference
// count is atomic. A failed open leaves a file that only Release may follow.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"

class CacheReaderBase;
class Object;
struct LegacyObjectRecord;
template <bool kSwap>
class SerializedMetadataCursor;
class TypeTree;
struct ResourceImage;
struct TypeInfo;

// Options of a serialized file, or-ed into every object read's transfer flags.
enum : std::uint32_t
{
    kSerializedFileAlwaysSet = 0x100,
    kSerializedFileBigEndian = 0x200,
    // A built-in resources file: no engine-version check, every object read gets hide flags 0x3F.
    kSerializedFileBuiltinResources = 0x1000000,
};

enum SerializedFileOpenResult : int
{
    kSerializedFileOpenSuccess = 0,
    kSerializedFileOpenInvalid = -1,
    kSerializedFileOpenTooNew = 1,
    kSerializedFileOpenTooLarge = 2,
};

enum SerializedTypeLayoutComparison : std::int32_t
{
    kLayoutNotCompared = -1,
    kLayoutEqual = 0,
    kLayoutDiffers = 1,
};

struct SerializedType
{
    const TypeInfo* m_Type;
    Hash128 m_ScriptID;
    Hash128 m_OldTypeHash;
    std::uint8_t m_IsStripped;
    // Cleared when an object record supplied or corrected the class; only types that keep it are
    // compared with the class's current layout.
    std::uint8_t m_LayoutCheckAllowed;
    std::int16_t m_ScriptTypeIndex;
    TypeTree* m_StoredTypeTree; // owned, label TypeTree
    std::int32_t m_LayoutComparison;
    // The entry this one was split from (FindOrAddType with a source), -1 for a stored record.
    std::int32_t m_SourceTypeIndex;

    // Sets the comparison to kLayoutEqual when both trees exist and are equal, else kLayoutDiffers.
    void CompareWithCurrentLayout(const TypeTree* current);
    void FreeStoredTypeTree();
    // Takes ownership of tree (label TypeTree), freeing the one held before.
    void SetStoredTypeTree(TypeTree* tree);
};

struct SerializedFileObjectEntry
{
    std::int64_t localIdentifier;
    std::uint32_t byteStart; // counted from the start offset
    std::uint32_t byteSize;
    std::uint32_t typeIndex;
};

struct ExternalFileEntry
{
    core::string path;
    std::int32_t type = 0;
    GUID guid;
};

class SerializedFile
{
public:
    static constexpr std::uint32_t kExternalsPerBlock = 1024;
    static constexpr std::uint32_t kMaxFileLength = 0xFFFFFFFFu;
    // What FindOrAddType gives when the table could not grow.
    static constexpr std::uint32_t kNoTypeIndex = 0xFFFFFFFFu;

    explicit SerializedFile(MemLabelIdentifier label);
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens path through a file block cacher with the given block size and read-ahead flag.
    // resourceImages (null or three readers, each null or a record allocated under the label
    // File) pass to the file in every case. size -1 takes the holding file's length.
    int Open(const core::string& path, ResourceImage* resourceImages[3], std::uint64_t cacheBlockSize,
             bool readAhead, std::uint32_t options, std::uint32_t startOffset, std::int64_t size);
    // The same over a cacher the file takes over (allocated with MOXEL_NEW under the file's label).
    int OpenWithCacher(CacheReaderBase* cacher, ResourceImage* resourceImages[3], std::uint32_t options,
                       std::uint32_t startOffset, std::int64_t size);
    // Reads the header and metadata through the attached cacher; 0 when none is attached.
    int ReadHeader();
    // The second entry point: sets the options as Open does, then ReadHeader.
    int ReadHeader(std::uint32_t options);

    // Parses the metadata block (metadata bytes, native order or big-endian).
    bool ReadMetadata(std::uint32_t version, std::uint32_t dataOffset, const std::uint8_t* metadata,
                      std::uint32_t metadataSize, std::uint32_t objectBound);
    bool ReadMetadataSwapped(std::uint32_t version, std::uint32_t dataOffset, const std::uint8_t* metadata,
                             std::uint32_t metadataSize, std::uint32_t objectBound);

    // Reads the object's bytes into object (mode 1: on the loading thread). A missing object
    // changes nothing. The result is false when the bytes read differ from the stored size (the
    // mismatch is reported, the object keeps what was read).
    bool ReadObject(std::int64_t localIdentifier, int mode, bool persistent, TypeTree** outTypeTree,
                    bool* outUsedSafeRead, Object& object);

    bool HasObject(std::int64_t localIdentifier) const { return FindObject(localIdentifier) != nullptr; }
    const TypeInfo* GetObjectType(std::int64_t localIdentifier) const;
    const TypeInfo* GetObjectTypeUnchecked(std::int64_t localIdentifier) const;
    std::uint32_t GetObjectByteStart(std::int64_t localIdentifier) const;
    std::uint32_t GetObjectByteSize(std::int64_t localIdentifier) const;
    const TypeTree* GetObjectTypeTree(std::int64_t localIdentifier) const;
    // The script reference is {-1, 0} when the type names no script type.
    bool GetObjectInfo(std::int64_t localIdentifier, const TypeInfo** outType, FileReference* outScript,
                       MemLabelIdentifier* outObjectLabel) const;
    std::int64_t GetLastLocalID() const;
    // Objects whose class has a factory, in table order.
    void CollectLocalIDs(dynamic_array<std::int64_t>& out) const;
    void CollectLocalIDsUnfiltered(dynamic_array<std::int64_t>& out) const;

    // Appends a copy; the entry's file ID is the new external count. False when memory ran out.
    bool AddExternal(const ExternalFileEntry& entry);
    std::uint32_t GetExternalCount() const { return m_ExternalCount; }
    const ExternalFileEntry& GetExternal(std::uint32_t index) const;

    void Retain();
    // The last release destroys the file and frees it under its memory label.
    void Release();
    std::int32_t GetReferenceCount() const { return m_ReferenceCount.load(); }

    // Type entries: finds or appends one with the class, stripped flag and script type index. With a
    // source index the entry found is the source itself (when its class matches) or one split from
    // that same source, and a new entry copies the source's tree and old type hash when that hash is
    // not zero: objects of one stored type that need another class share one new entry.
    std::uint32_t FindOrAddType(const TypeInfo* type, std::uint8_t stripped, std::int16_t scriptTypeIndex,
                                std::int32_t sourceTypeIndex);
    // Replaces retired class IDs (and the built-in script of the default resources) in the types of
    // all objects.
    void ApplyClassRemaps();

    MemLabelIdentifier GetMemoryLabel() const { return m_MemLabel; }
    MemLabelIdentifier GetObjectMemoryLabel() const { return m_ObjectMemLabel; }
    void SetObjectMemoryLabel(MemLabelIdentifier label) { m_ObjectMemLabel = label; }
    bool IsBigEndian() const { return m_BigEndian != 0; }
    bool HasTypeTrees() const { return m_TypeTreesPresent != 0; }
    std::uint32_t GetOptions() const { return m_Options; }
    std::int32_t GetBuildTarget() const { return m_BuildTarget; }
    std::uint32_t GetStartOffset() const { return m_StartOffset; }
    std::uint64_t GetAvailableLength() const { return m_AvailableLength; }
    bool IsExternal() const { return m_External != 0; }
    void SetExternal(bool external) { m_External = external ? 1 : 0; }
    const core::string& GetEngineVersion() const { return m_EngineVersion; }

    const dynamic_array<SerializedType>& GetTypes() const { return m_Types; }
    dynamic_array<SerializedType>& GetTypes() { return m_Types; }
    const dynamic_array<SerializedFileObjectEntry>& GetObjects() const { return m_Objects; }
    const dynamic_array<FileReference>& GetScriptTypes() const { return m_ScriptTypes; }
    CacheReaderBase* GetCacher() const { return m_Cacher; }
    ResourceImage* GetResourceImage(int kind) const { return m_ResourceImages[kind]; }

private:
    ~SerializedFile();

    struct LegacyTypeLookup;

    // The metadata block, section by section in stored order; each section reader fails on bytes
    // that do not make a whole and consistent section, and the block must end with the last.
    template <bool kSwap>
    bool ReadMetadataImpl(std::uint32_t version, std::uint32_t dataOffset, const std::uint8_t* metadata,
                          std::uint32_t metadataSize, std::uint32_t objectBound);
    // The engine version, the build target (refused when this player cannot run it) and whether
    // type trees follow.
    template <bool kSwap>
    bool ReadTargetDescription(std::uint32_t version, SerializedMetadataCursor<kSwap>& cursor);
    // The type records, and for older versions what their objects are resolved by.
    template <bool kSwap>
    bool ReadTypeTable(std::uint32_t version, SerializedMetadataCursor<kSwap>& cursor,
                       LegacyTypeLookup& legacyTypes);
    // The object records: identifiers ascending strictly, bytes inside the data, a type entry each.
    template <bool kSwap>
    bool ReadObjectTable(std::uint32_t version, std::uint32_t dataOffset, std::uint32_t objectBound,
                         SerializedMetadataCursor<kSwap>& cursor, LegacyTypeLookup& legacyTypes);
    // Objects stored without type trees need the engine version they were written by, except in the
    // built-in resources; a mismatch is reported.
    bool CheckEngineVersionOfLayouts() const;
    // The script types of script objects (from version 11).
    template <bool kSwap>
    bool ReadScriptTypeTable(std::uint32_t version, SerializedMetadataCursor<kSwap>& cursor);
    // The external files that object references name by file index.
    template <bool kSwap>
    bool ReadExternalTable(std::uint32_t version, SerializedMetadataCursor<kSwap>& cursor);
    template <bool kSwap>
    bool ReadTypeRecord(SerializedType& type, std::uint32_t version, SerializedMetadataCursor<kSwap>& cursor,
                        std::int32_t& storedIdentifier);
    // Older versions: the type entry of one object record, corrected or split where the record
    // says otherwise (SerializedFileLegacy.cpp).
    bool ResolveLegacyObjectType(std::uint32_t version, std::uint32_t dataOffset, LegacyObjectRecord& record,
                                 dynamic_array<std::uint8_t>& firstObjectSeen, std::uint32_t& outTypeIndex);
    void TakeResourceImages(ResourceImage* resourceImages[3]);
    int OpenThroughCacher(std::uint32_t options, std::uint32_t startOffset, std::int64_t size);
    bool ResizeExternals(std::uint32_t count);
    ExternalFileEntry& ExternalAt(std::uint32_t index);
    const SerializedFileObjectEntry* FindObject(std::int64_t localIdentifier) const;
    bool IsDefaultResourcesExternal(std::int32_t fileIndex) const;
    void FreeTables();

    dynamic_array<SerializedType> m_Types;
    MemLabelIdentifier m_MemLabel;
    MemLabelIdentifier m_ObjectMemLabel;
    std::uint32_t m_StartOffset;
    std::uint64_t m_AvailableLength;
    dynamic_array<SerializedFileObjectEntry> m_Objects;
    std::uint8_t m_BigEndian;
    std::uint8_t m_External;
    std::uint32_t m_Options;
    std::uint8_t m_TypeTreesPresent;
    std::int32_t m_BuildTarget;
    dynamic_array<FileReference> m_ScriptTypes;
    dynamic_array<ExternalFileEntry*> m_ExternalBlocks;
    std::uint32_t m_ExternalCount;
    core::string m_EngineVersion;
    CacheReaderBase* m_Cacher;
    ResourceImage* m_ResourceImages[3];
    std::atomic<std::int32_t> m_ReferenceCount;
    // The row the last lookup found: loaders ask for a file's objects in table order, so the next
    // row asked for is usually this one or the one after it.
    mutable std::atomic<std::uint32_t> m_LastFoundRow{0};
};

// The class after the retired-class replacements: null for no class or a negative class ID.
const TypeInfo* RemapLegacyClassID(const TypeInfo* type);
// 218 when the pair names local identifier 12000 of the default resources file, else -1.
ClassID GetBuiltinScriptReplacementClassID(const ExternalFileEntry& external, std::int64_t localIdentifier);
