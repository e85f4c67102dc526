#pragma once
// PreloadData (ClassID 150): what must be loaded together with a scene, stored as the object of
// local identifier 1 in the scene's shared-assets file: the assets it needs (m_Assets) and the
// names of the asset bundles those come from (m_Dependencies). It has no behaviour of its own; the
// scene load reads it. The collection of unused assets keeps a reached PreloadData without
// following its references. The class's record is the core record of ClassID 150;
// RegisterPreloadDataFactory gives it its factory and its class attribute.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

class PreloadData : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(PreloadData, NamedObject, 150)

    explicit PreloadData(MemLabelIdentifier label);
    ~PreloadData() override = default;

    bool IgnoresReferenceTracking() const override { return true; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    dynamic_array<PPtr<Object>> m_Assets;
    dynamic_array<core::string> m_Dependencies;
};

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    transfer.Align();
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
}

// Attaches the factory (alignment 16, the requested label) and the no-reference-traversal attribute
// to the record of ClassID 150.
bool RegisterPreloadDataFactory();
