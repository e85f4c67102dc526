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

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    ConstantString m_Name;
};

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    core::string name(GetName());
    transfer.Transfer(name, "m_Name", kMetaFlagStringArray);
    if constexpr (TransferFunction::IsReading())
        m_Name.AssignWithLabel(name.c_str(), kMemString);
}
