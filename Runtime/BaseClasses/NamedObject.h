#pragma once
// NamedObject: the abstract base of every asset class that carries its own name. The name is one
// serialized field, m_Name, held as a shared constant string; GetName never returns null.

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Core/ConstantString.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

class NamedObject : public EditorExtension
{
    MOXEL_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)

    explicit NamedObject(MemLabelIdentifier label) : EditorExtension(label) {}
    ~NamedObject() override { m_Name.Release(); }

    const char* GetName() const override;
    // An equal name (bytewise) changes nothing; another one is stored under the object's label.
    void SetName(const char* name) override;

    void VirtualTransferStreamWrite(StreamWriteTransfer& transfer) override;
    void VirtualTransferStreamRead(StreamReadTransfer& transfer) override;
    void VirtualTransferSwappedRead(SwappedStreamReadTransfer& transfer) override;
    void VirtualTransferTypeTree(TypeTreeBuilder& transfer) override;
    void VirtualTransferRemap(PPtrRemapTransfer& transfer) override;
    void VirtualTransferSafeRead(SafeReadTransfer& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        core::string name(GetName());
        transfer.Transfer(name, "m_Name", kMetaFlagStringArray);
        if constexpr (TransferFunction::IsReading())
            m_Name.AssignWithLabel(name.c_str(), kMemString);
    }

private:
    ConstantString m_Name;
};
