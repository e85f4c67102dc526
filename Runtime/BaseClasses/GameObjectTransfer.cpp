// The game object's stored fields, layout version 5: "m_Component" (a vector of "ComponentPair"
// links, left out of object copies), "m_Layer", "m_Name", "m_Tag" and "m_IsActive". The safe
// reader also takes the version-4 list of "pair" elements and applies the version-3 rule that a
// stored game object is active.

#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/SerializedObjectReference.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr int kGameObjectVersion = 5;

// One element of the current stored list, as the safe reader meets it.
struct SafeComponentPair
{
    MOXEL_DECLARE_SERIALIZE(ComponentPair)
    Component* component = nullptr;
};

template <class TransferFunction>
void SafeComponentPair::Transfer(TransferFunction& transfer)
{
    if (transfer.BeginField("component", "PPtr<Component>", nullptr, true) == SafeReadTransfer::kFieldAbsent)
        return;
    component = static_cast<Component*>(SafeReadStoredObjectReference(transfer, TypeOf<Component>()));
    transfer.EndField();
}

// One element of the version-4 list: a class ID (ignored) and the link.
struct LegacyComponentPair
{
    MOXEL_DECLARE_SERIALIZE(pair)
    std::int32_t first = 0;
    Component* second = nullptr;
};

template <class TransferFunction>
void LegacyComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    if (transfer.BeginField("second", "PPtr<Component>", nullptr, true) == SafeReadTransfer::kFieldAbsent)
        return;
    second = static_cast<Component*>(SafeReadStoredObjectReference(transfer, TypeOf<Component>()));
    transfer.EndField();
}

InstanceID InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
} // namespace

void GameObject::TransferStreamWrite(StreamWriteTransfer& transfer)
{
    Super::Transfer(transfer);
    if (!transfer.NeedsFlag(kTransferCopyThroughMemory))
    {
        std::int32_t count = static_cast<std::int32_t>(m_Component.size());
        transfer.TransferBasicData(count);
        for (const ComponentPair& pair : m_Component)
            WriteStoredObjectReference(transfer, pair.component);
        transfer.Align();
    }
    transfer.TransferBasicData(m_Layer);
    core::string name(GetName(), kMemString);
    transfer.Transfer(name, "m_Name");
    transfer.TransferBasicData(m_Tag);
    std::uint8_t active = m_IsActive != 0 ? 1 : 0;
    transfer.TransferBasicData(active);
}

template <class Reader>
void GameObject::TransferComponentsStreamReadAny(Reader& transfer)
{
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    // The stored count is checked against the bytes left before anything is sized; a count that
    // cannot be right leaves the list as it was and the reader reports the data as corrupted.
    dynamic_array<StoredObjectReference> references(kMemTempAlloc);
    transfer.TransferArray(references);
    if (!transfer.IsOutOfBounds())
    {
        m_Component.set_memory_label(transfer.GetMemoryLabel());
        if (m_Component.resize(references.size()))
        {
            for (size_t i = 0; i < references.size(); ++i)
            {
                Object* object =
                    ResolveStoredObjectReference(references[i], transfer.GetFlags(), TypeOf<Component>());
                m_Component[i].SetComponent(static_cast<Component*>(object));
            }
        }
        else
            ErrorStringObject("The component list of a game object could not grow while it was read.",
                              GetInstanceID());
    }
    transfer.Align();
}

template <class Reader>
void GameObject::TransferStreamReadAny(Reader& transfer)
{
    Super::Transfer(transfer);
    TransferComponentsStreamReadAny(transfer);
    transfer.TransferBasicData(m_Layer);
    core::string name(kMemString);
    transfer.Transfer(name, "m_Name");
    m_Name.AssignWithLabel(name.c_str(), kMemString);
    transfer.TransferBasicData(m_Tag);
    std::uint8_t active = 0;
    transfer.TransferBasicData(active);
    m_IsActive = active != 0 ? 1 : 0;
}

void GameObject::TransferRemap(PPtrRemapTransfer& transfer)
{
    Super::Transfer(transfer);
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    transfer.PushMetaFlag(kGameObjectLinkMetaFlags);
    for (ComponentPair& pair : m_Component)
    {
        const InstanceID mapped = transfer.MapInstanceID(InstanceIDOf(pair.component));
        if (transfer.IsWritingBack())
            pair.SetComponent(static_cast<Component*>(ResolveInstanceIDOfClass(mapped, TypeOf<Component>())));
    }
    transfer.PopMetaFlag();
}

void GameObject::TransferComponentsTypeTree(TypeTreeBuilder& transfer)
{
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    std::int32_t size = 0;
    SafeComponentPair element;
    transfer.BeginTransfer("m_Component", "vector", &m_Component, kGameObjectLinkMetaFlags);
    transfer.BeginArrayTransfer("Array", "Array", &size, kNoMetaFlags);
    transfer.BeginTransfer("data", "ComponentPair", &element, kNoMetaFlags);
    BuildStoredObjectReferenceTree(transfer, "component", "PPtr<Component>", &element.component,
                                   kNoMetaFlags);
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.Align();
    transfer.EndTransfer();
}

void GameObject::TransferTypeTree(TypeTreeBuilder& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kGameObjectVersion);
    TransferComponentsTypeTree(transfer);
    transfer.Transfer(m_Layer, "m_Layer");
    core::string name(kMemString);
    transfer.BeginTransfer("m_Name", "string", &m_Name, kNoMetaFlags);
    SerializeTraits<core::string>::Transfer(name, transfer);
    transfer.EndTransfer();
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.TransferWithTypeString(m_IsActive, "m_IsActive", "bool");
}

void GameObject::SafeReadComponentPairArray(SafeReadTransfer& transfer)
{
    // The safe reader bounds the stored size by the object's bytes before sizing the list.
    dynamic_array<SafeComponentPair> stored(kMemTempAlloc);
    transfer.TransferArray(stored);
    // A stored size that cannot be right leaves the list as it was.
    if (!transfer.DidReadLastField() || transfer.HasFailed())
        return;
    m_Component.set_memory_label(transfer.GetMemoryLabel());
    if (!m_Component.resize(stored.size()))
    {
        ErrorStringObject("The component list of a game object could not grow while it was read.",
                          GetInstanceID());
        return;
    }
    for (size_t i = 0; i < stored.size(); ++i)
        m_Component[i].SetComponent(stored[i].component);
}

void GameObject::TransferComponentsSafeRead(SafeReadTransfer& transfer)
{
    if (transfer.IsVersionAtMost(4))
    {
        if (transfer.BeginField("m_Component", "vector", nullptr, true) == SafeReadTransfer::kFieldAbsent)
            return;
        dynamic_array<LegacyComponentPair> stored(kMemTempAlloc);
        transfer.TransferArray(stored);
        transfer.EndField();
        // The class IDs and the links that lead nowhere are dropped.
        for (const LegacyComponentPair& pair : stored)
        {
            if (pair.second != nullptr && !m_Component.push_back(ComponentPair::FromComponent(pair.second)))
            {
                ErrorStringObject("The component list of a game object could not grow while it was read.",
                                  GetInstanceID());
                return;
            }
        }
        return;
    }
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    if (transfer.BeginField("m_Component", "vector", nullptr, true) == SafeReadTransfer::kFieldAbsent)
        return;
    SafeReadComponentPairArray(transfer);
    transfer.EndField();
}

void GameObject::TransferSafeRead(SafeReadTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kGameObjectVersion);
    TransferComponentsSafeRead(transfer);
    transfer.Transfer(m_Layer, "m_Layer");
    if (transfer.BeginField("m_Name", "string", nullptr, true) != SafeReadTransfer::kFieldAbsent)
    {
        // A name whose characters are not stored reads as the empty name.
        core::string name(kMemString);
        SerializeTraits<core::string>::Transfer(name, transfer);
        m_Name.AssignWithLabel(name.c_str(), kMemString);
        transfer.EndField();
    }
    transfer.Transfer(m_Tag, "m_Tag");
    bool active = m_IsActive != 0;
    transfer.Transfer(active, "m_IsActive");
    m_IsActive = active ? 1 : 0;
    // Before version 4 a stored game object had no active flag of its own worth keeping.
    if (transfer.IsVersionAtMost(3) && IsPersistent())
        m_IsActive = 1;
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE_BY_VISITOR(GameObject)
