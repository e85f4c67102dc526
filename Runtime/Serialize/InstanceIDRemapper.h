#pragma once
// InstanceIDRemapper: the two-way mapping between the instance IDs of objects stored in serialized
// files and their places on disk {stream index, local identifier}. IDs are positive and even,
// handed out upward from 2 the first time anything asks, and never handed out twice. During a
// whole-file load a range of IDs can stand for every local identifier 0..m of one file without
// storing them. The persistent manager owns the one remapper and guards it with its stream lock;
// the remapper takes no lock of its own.

#include <cstdint>
#include <set>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/OpenAddressingTable.h"
#include "Runtime/Core/Containers/STLAllocator.h"

struct SerializedObjectIdentifier
{
    std::int32_t serializedFileIndex = -1; // the stream index; -1 is none
    std::int64_t localIdentifierInFile = 0;

    friend bool operator<(const SerializedObjectIdentifier& a, const SerializedObjectIdentifier& b)
    {
        if (a.serializedFileIndex != b.serializedFileIndex)
            return a.serializedFileIndex < b.serializedFileIndex;
        return a.localIdentifierInFile < b.localIdentifierInFile;
    }
    friend bool operator==(const SerializedObjectIdentifier& a, const SerializedObjectIdentifier& b)
    {
        return a.serializedFileIndex == b.serializedFileIndex &&
               a.localIdentifierInFile == b.localIdentifierInFile;
    }
};

using InstanceIDSet =
    std::set<InstanceID, std::less<InstanceID>, stl_allocator<InstanceID, kMemSerialization>>;

class InstanceIDRemapper
{
public:
    InstanceIDRemapper();
    ~InstanceIDRemapper();
    InstanceIDRemapper(const InstanceIDRemapper&) = delete;
    InstanceIDRemapper& operator=(const InstanceIDRemapper&) = delete;

    // False, with {-1, 0}, for an ID neither the active range nor the maps know.
    bool InstanceIDToSerializedObjectIdentifier(InstanceID id, SerializedObjectIdentifier& out) const;
    // The ID of the identifier, made when missing; 0 for file -1, and 0 (reported) once the
    // positive ID range is used up.
    InstanceID SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
    // SerializedObjectIdentifierToInstanceID of count local identifiers of one file, in order.
    void SerializedObjectIdentifiersToInstanceIDs(std::int32_t serializedFileIndex,
                                                  const std::int64_t* localIdentifiers, int count,
                                                  InstanceID* out);
    // Forgets a stored ID; IDs of the active range and unknown IDs are left alone.
    void RemoveInstanceID(InstanceID id);
    // Forgets every stored ID of the file, appending each to removed in identifier order.
    void RemoveFile(std::int32_t serializedFileIndex, dynamic_array<InstanceID>& removed);
    // Inserts the stored IDs of the file whose object is live in the instance-ID map. Takes the
    // instance-ID lock for the lookups.
    void GetLoadedInstanceIDsOfFile(std::int32_t serializedFileIndex, InstanceIDSet& out) const;
    // Replaces every mapping of the ID and of the identifier by id <-> identifier.
    void SetInstanceIDMapping(InstanceID id, const SerializedObjectIdentifier& identifier);

    // Makes first .. last (first + 2 * highestLocalID) stand for local identifiers 0 .. m of the
    // file. False, with no range active and both outputs 0, when the range would pass the largest
    // positive ID.
    bool AllocateInstanceIDRange(std::uint32_t highestLocalID, std::int32_t serializedFileIndex,
                                 InstanceID& outFirst, InstanceID& outLast);
    void ClearInstanceIDRange();
    bool IsInInstanceIDRange(InstanceID id) const;

    std::uint32_t GetHighestInstanceID() const { return m_HighestInstanceID; }
    void SetHighestInstanceID(std::uint32_t highest) { m_HighestInstanceID = highest; }

private:
    // Instance ID -> identifier. IDs of file objects are positive, so the keys -1 and -2 mark empty
    // and deleted buckets.
    struct IDTraits
    {
        struct Bucket
        {
            InstanceID key;
            std::int32_t serializedFileIndex;
            std::int64_t localIdentifierInFile;
        };
        using Key = InstanceID;
        static constexpr InstanceID kEmptyKey = -1;
        static constexpr InstanceID kDeletedKey = -2;

        static std::uint32_t Hash(Key key);
        static Key KeyOf(const Bucket& bucket) { return bucket.key; }
        static bool IsEmpty(const Bucket& bucket) { return bucket.key == kEmptyKey; }
        static bool IsDeleted(const Bucket& bucket) { return bucket.key == kDeletedKey; }
        static bool Holds(const Bucket& bucket, Key key) { return bucket.key == key; }
        static void MakeEmpty(Bucket& bucket) { bucket = Bucket{kEmptyKey, -1, 0}; }
        static void MakeDeleted(Bucket& bucket) { bucket.key = kDeletedKey; }
        static bool Claim(Bucket& bucket, Key key);
    };
    // Local identifier -> instance ID within one file. Any 64-bit local identifier can be stored,
    // so the buckets carry their state apart from the key.
    struct LocalTraits
    {
        enum State : std::int32_t
        {
            kEmpty = 0,
            kUsed = 1,
            kDeleted = 2,
        };
        struct Bucket
        {
            std::int64_t localIdentifierInFile;
            InstanceID id;
            std::int32_t state;
        };
        using Key = std::int64_t;

        static std::uint32_t Hash(Key key);
        static Key KeyOf(const Bucket& bucket) { return bucket.localIdentifierInFile; }
        static bool IsEmpty(const Bucket& bucket) { return bucket.state == kEmpty; }
        static bool IsDeleted(const Bucket& bucket) { return bucket.state == kDeleted; }
        static bool Holds(const Bucket& bucket, Key key) { return bucket.localIdentifierInFile == key; }
        static void MakeEmpty(Bucket& bucket) { bucket = Bucket{0, 0, kEmpty}; }
        static void MakeDeleted(Bucket& bucket) { bucket.state = kDeleted; }
        static bool Claim(Bucket& bucket, Key key)
        {
            bucket = Bucket{key, 0, kUsed};
            return true;
        }
    };
    using IDTable = OpenAddressingTable<IDTraits>;
    using LocalTable = OpenAddressingTable<LocalTraits>;

    bool IsRangeIdentifier(const SerializedObjectIdentifier& identifier) const;
    // The identifiers of one file; null for a file that never had one.
    LocalTable* FileTable(std::int32_t serializedFileIndex) const;
    LocalTable* MakeFileTable(std::int32_t serializedFileIndex);
    // Forgets the identifier's stored ID on both sides; nothing for an unknown identifier.
    void RemoveIdentifier(const SerializedObjectIdentifier& identifier);

    // The identifier side, one table per stream index, stands for the identifiers in their order
    // (by file, then local identifier): a file's entries are sorted whenever they are walked.
    dynamic_array<LocalTable*> m_FileTables;
    IDTable m_IDToIdentifier;
    std::uint32_t m_HighestInstanceID = 0;
    std::int32_t m_RangeFirst = 0;
    std::int32_t m_RangeLast = 0;
    std::int32_t m_RangeFile = -1;
};
