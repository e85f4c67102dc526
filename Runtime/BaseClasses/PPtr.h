#pragma once
// PPtr<T>: a typed reference to an engine object. In memory it is just the object's instance ID
// (0 = none), which stays a valid reference after the object is gone: the dereference then finds
// nothing. Serialized, it is the pair "m_FileID" : "int", "m_PathID" : "SInt64" under a node typed
// "PPtr<ClassName>": in files (TransferFlags 0x1) a FileReference converted through the persistent
// manager, in memory copies the instance ID in the m_FileID slot and 0 in m_PathID. Under the
// reference remapper the ID goes through the remapper's mapping and, with write-back, is replaced.

#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

// Meta flags of the two fields of a serialized reference.
constexpr TransferMetaFlags kPPtrFieldMetaFlags = 0x1;

// The body of every stored reference held as an instance ID. Visitors that declare
// kTransfersReferencesAsInstanceIDs (the JSON ones) take it as the member "instanceID" alone; a
// reference read from a value without that member is none.
template <class TransferFunction>
void TransferInstanceIDReference(InstanceID& instanceID, TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        transfer.RemapInstanceID(instanceID);
    }
    else if constexpr (requires { TransferFunction::kTransfersReferencesAsInstanceIDs; })
    {
        if (TransferFunction::IsReading())
            instanceID = 0;
        transfer.Transfer(instanceID, "instanceID");
    }
    else
    {
        const bool inFile = transfer.NeedsFlag(kTransferReadWriteFromSerializedFile);
        FileReference reference{instanceID, 0};
        if (TransferFunction::IsWriting() && inFile)
            InstanceIDToFileReference(instanceID, reference);
        transfer.Transfer(reference.m_FileID, "m_FileID", kPPtrFieldMetaFlags);
        transfer.Transfer(reference.m_PathID, "m_PathID", kPPtrFieldMetaFlags);
        if (TransferFunction::IsReading())
        {
            if (inFile)
                FileReferenceToInstanceID(reference, instanceID);
            else
                instanceID = reference.m_FileID;
        }
    }
}

template <class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(InstanceID id) : m_InstanceID(id) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    bool IsNull() const { return m_InstanceID == 0; }

    // The object in the instance-ID map, else loaded from its file; the class is not tested.
    T* Get() const { return static_cast<T*>(InstanceIDToObject(m_InstanceID, false)); }
    T* operator->() const { return Get(); }
    operator T*() const { return Get(); }
    // The same, null when the object is not a T (for stored references that may name another class).
    T* GetIfOfType() const { return static_cast<T*>(InstanceIDToObjectOfType(m_InstanceID, TypeOf<T>())); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

    // "PPtr<" + the class's registered name + ">"; valid until the next call on the same thread.
    static const char* GetTypeString()
    {
        thread_local char s_Text[128];
        std::snprintf(s_Text, sizeof(s_Text), "PPtr<%s>", TypeOf<T>()->name);
        return s_Text;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferInstanceIDReference(m_InstanceID, transfer);
    }

private:
    InstanceID m_InstanceID;
};
