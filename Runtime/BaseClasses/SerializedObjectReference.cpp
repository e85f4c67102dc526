#include "Runtime/BaseClasses/SerializedObjectReference.h"

#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/BaseClasses/ObjectLookup.h"

StoredObjectReference MakeStoredObjectReference(const Object* object, TransferFlags flags)
{
    const InstanceID id = object != nullptr ? object->GetInstanceID() : 0;
    StoredObjectReference reference;
    if ((flags & kTransferReadWriteFromSerializedFile) != 0)
    {
        FileReference fileReference{0, 0};
        InstanceIDToFileReference(id, fileReference);
        reference.fileID = fileReference.m_FileID;
        reference.pathID = fileReference.m_PathID;
    }
    else
    {
        reference.fileID = id;
        reference.pathID = 0;
    }
    return reference;
}

Object* ResolveStoredObjectReference(const StoredObjectReference& reference, TransferFlags flags,
                                     const TypeInfo* expected)
{
    InstanceID id = reference.fileID;
    bool onLoadingThread = false;
    if ((flags & kTransferReadWriteFromSerializedFile) != 0)
    {
        id = 0;
        FileReferenceToInstanceID(FileReference{reference.fileID, reference.pathID}, id);
        onLoadingThread = (flags & kTransferLoadingThread) != 0;
    }
    if (id == 0)
        return nullptr;
    Object* object = InstanceIDToObject(id, onLoadingThread);
    if (object == nullptr || !object->IsDerivedFrom(expected))
        return nullptr;
    return object;
}

Object* ResolveInstanceIDOfClass(InstanceID id, const TypeInfo* expected)
{
    if (id == 0)
        return nullptr;
    Object* object = InstanceIDToObject(id, false);
    if (object == nullptr || !object->IsDerivedFrom(expected))
        return nullptr;
    return object;
}

Object* SafeReadStoredObjectReference(SafeReadTransfer& transfer, const TypeInfo* expected)
{
    StoredObjectReference reference;
    transfer.Transfer(reference.fileID, "m_FileID");
    transfer.Transfer(reference.pathID, "m_PathID");
    return ResolveStoredObjectReference(reference, transfer.GetFlags(), expected);
}

void BuildStoredObjectReferenceTree(TypeTreeBuilder& transfer, const char* name, const char* typeName,
                                    const void* fieldAddress, TransferMetaFlags metaFlags)
{
    StoredObjectReference reference;
    transfer.BeginTransfer(name, typeName, fieldAddress, metaFlags);
    transfer.Transfer(reference.fileID, "m_FileID", 0x1);
    transfer.Transfer(reference.pathID, "m_PathID", 0x1);
    transfer.EndTransfer();
}
