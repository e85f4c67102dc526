#pragma once
// How the game-object and component bodies store a link to another engine object: the pair
// "m_FileID" (int) and "m_PathID" (SInt64). In serialized files (kTransferReadWriteFromSerializedFile)
// the pair is the object's file reference; elsewhere it is the instance ID followed by a zero path
// ID. Readers turn the pair back into an object and keep it only when it is of the expected class,
// so a stored link to an object of another class reads as null. Used on the transfer's thread.

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// Meta flags of the links that tie components to their game object ("m_Component",
// "m_GameObject").
constexpr TransferMetaFlags kGameObjectLinkMetaFlags = 0x41;

// One stored link, in its stream form.
struct StoredObjectReference
{
    std::int32_t fileID = 0;
    std::int64_t pathID = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferBasicData(fileID);
        transfer.TransferBasicData(pathID);
    }
};

// A stored link is 12 bytes in a stream: counts of links are bounded by that.
template <>
constexpr std::uint64_t MinimalSerializedSize<StoredObjectReference>()
{
    return 12;
}

// The pair that stands for object (null: the null link) under the transfer flags.
StoredObjectReference MakeStoredObjectReference(const Object* object, TransferFlags flags);

// The object the pair names when it is of class expected (or derived), else null. File references
// are resolved through the persistent manager's conversion, on the loading thread under
// kTransferLoadingThread.
Object* ResolveStoredObjectReference(const StoredObjectReference& reference, TransferFlags flags,
                                     const TypeInfo* expected);

// The object with instance ID id when it is of class expected (or derived), else null.
Object* ResolveInstanceIDOfClass(InstanceID id, const TypeInfo* expected);

template <class Writer>
void WriteStoredObjectReference(Writer& transfer, const Object* object)
{
    StoredObjectReference reference = MakeStoredObjectReference(object, transfer.GetFlags());
    reference.Transfer(transfer);
}

template <class Reader>
Object* ReadStoredObjectReference(Reader& transfer, const TypeInfo* expected)
{
    StoredObjectReference reference;
    reference.Transfer(transfer);
    return ResolveStoredObjectReference(reference, transfer.GetFlags(), expected);
}

// Inside an open reference field of the safe reader: its "m_FileID" and "m_PathID" children (0 when
// absent, converted when stored as another type), resolved as above.
Object* SafeReadStoredObjectReference(SafeReadTransfer& transfer, const TypeInfo* expected);

// The type-tree node name : typeName of one link with its two children.
void BuildStoredObjectReferenceTree(TypeTreeBuilder& transfer, const char* name, const char* typeName,
                                    const void* fieldAddress, TransferMetaFlags metaFlags);
