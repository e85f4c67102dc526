#include "Runtime/Serialize/ObjectCopy.h"

#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeUtility.h"

namespace
{
// The target value a memory stream is written for.
constexpr std::uint64_t kMemoryStreamTargetValue = static_cast<std::uint64_t>(-2);

constexpr const char* kTypesDoNotMatch = "Source and Destination Types do not match";

// Meta flag of the references that link a hierarchy.
constexpr TransferMetaFlags kHierarchyLinkMetaFlag = 0x40;

// Notes each hierarchy link met by the remapper; the walk visits them later.
class HierarchyCollector : public InstanceIDMapping
{
public:
    explicit HierarchyCollector(dynamic_array<InstanceID>& pending) : m_Pending(pending) {}

    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) override
    {
        if ((metaFlags & kHierarchyLinkMetaFlag) != 0 && oldID != 0)
            m_Pending.push_back(oldID);
        return oldID;
    }

private:
    dynamic_array<InstanceID>& m_Pending;
};
} // namespace

bool WriteObjectToVector(Object& object, dynamic_array<std::uint8_t>& out, TransferFlags flags)
{
    out.clear();
    MemoryBufferCacheWriter cacher(out);
    StreamWriteTransfer writer;
    BlockCachedWriter& cursor = writer.SetupWrite(flags, kMemoryStreamTargetValue, 0);
    cursor.Init(cacher);
    object.VirtualTransferStreamWrite(writer);
    const std::uint64_t position = cursor.GetPosition();
    const bool finished = cursor.Finish();
    if (!finished || position != out.size())
    {
        ErrorString("Error while writing serialized data.");
        return false;
    }
    return true;
}

bool ReadObjectFromVector(Object& object, const dynamic_array<std::uint8_t>& in, TransferFlags flags)
{
    MemoryBufferCacheReader cacher(in);
    StreamReadTransfer reader;
    reader.SetupRead(flags, object.GetMemoryLabel());
    reader.Bind(cacher, 0, in.size());
    object.VirtualTransferStreamRead(reader);
    const bool outOfBounds = reader.IsOutOfBounds();
    const std::uint64_t end = reader.EndRead();
    if (outOfBounds || in.size() < end)
    {
        ErrorString("Error while reading serialized data.");
        return false;
    }
    return true;
}

bool GenerateTypeTree(Object& object, TypeTree& out, TransferFlags flags)
{
    out = TypeTree(out.GetMemoryLabel());
    const TypeInfo* type = object.GetTypeInfo();
    TypeTreeBuilder builder(out, flags, &object, type->size);
    builder.BeginTransfer("Base", type->name, &object, kNoMetaFlags);
    object.VirtualTransferTypeTree(builder);
    builder.EndTransfer();
    return !builder.HasFailed();
}

bool IsSerializedDataEqual(Object& a, Object& b)
{
    dynamic_array<std::uint8_t> first(kMemTempAlloc);
    dynamic_array<std::uint8_t> second(kMemTempAlloc);
    WriteObjectToVector(a, first);
    WriteObjectToVector(b, second);
    return first.size() == second.size() &&
           (first.empty() || std::memcmp(first.data(), second.data(), first.size()) == 0);
}

bool CopySerializedData(Object& source, Object& destination)
{
    if (source.GetTypeInfo() != destination.GetTypeInfo())
    {
        ErrorString(kTypesDoNotMatch);
        return false;
    }
    if (source.HasInstanceDependentLayout())
    {
        TypeTree sourceTree(kMemTypeTree);
        TypeTree destinationTree(kMemTypeTree);
        const bool built =
            GenerateTypeTree(source, sourceTree) && GenerateTypeTree(destination, destinationTree);
        if (!built || !IsTypeTreeEqual(sourceTree.Root(), destinationTree.Root()))
        {
            ErrorString(kTypesDoNotMatch);
            return false;
        }
    }
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    // A stream that could not be completed would give the destination cut-off state.
    if (!WriteObjectToVector(source, buffer))
        return false;
    const bool read = ReadObjectFromVector(destination, buffer, kTransferCopyThroughMemory);
    CheckConsistencyAndAwake(destination);
    return read;
}

bool CopySerializedDataIfDifferent(Object& source, Object& destination)
{
    if (IsSerializedDataEqual(source, destination))
        return true;
    return CopySerializedData(source, destination);
}

void CheckConsistencyAndAwake(Object& object)
{
    object.CheckConsistency();
    object.AwakeFromLoad(kDefaultAwakeFromLoad);
}

void CollectObjectHierarchy(Object& root, InstanceIDSet& ids)
{
    dynamic_array<InstanceID> pending(kMemTempAlloc);
    HierarchyCollector collector(pending);
    PPtrRemapTransfer remap(kNoTransferFlags, false);
    remap.SetIDMapping(&collector);

    pending.push_back(root.GetInstanceID());
    while (!pending.empty())
    {
        const InstanceID id = pending.back();
        pending.pop_back();
        if (id == 0 || ids.find(id) != ids.end())
            continue;
        Object* object = InstanceIDToObject(id, false);
        if (object == nullptr)
            continue;
        ids.insert(id);
        object->VirtualTransferRemap(remap);
    }
}

void CollectObjectHierarchyObjects(Object& root, dynamic_array<Object*>& out)
{
    InstanceIDSet ids;
    CollectObjectHierarchy(root, ids);
    for (const InstanceID id : ids)
    {
        Object* object = InstanceIDToObject(id, false);
        if (object != nullptr)
            out.push_back(object);
    }
}
