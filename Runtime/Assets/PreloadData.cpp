#include "Runtime/Assets/PreloadData.h"

#include "Runtime/BaseClasses/ClassAttributes.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kPreloadDataClassID = 150;

const bool s_AttributePresent = true;
TypeAttribute s_ClassAttributes[1];
} // namespace

PreloadData::PreloadData(MemLabelIdentifier label)
    : NamedObject(label), m_Assets(kMemDynamicArray), m_Dependencies(kMemDynamicArray)
{
}

void PreloadData::VirtualTransferStreamWrite(StreamWriteTransfer& transfer)
{
    Transfer(transfer);
}

void PreloadData::VirtualTransferStreamRead(StreamReadTransfer& transfer)
{
    Transfer(transfer);
}

void PreloadData::VirtualTransferRemap(PPtrRemapTransfer& transfer)
{
    Transfer(transfer);
}

void PreloadData::VirtualTransferTypeTree(TypeTreeBuilder& transfer)
{
    Transfer(transfer);
}

void PreloadData::VirtualTransferSwappedRead(SwappedStreamReadTransfer& transfer)
{
    Transfer(transfer);
}

void PreloadData::VirtualTransferSafeRead(SafeReadTransfer& transfer)
{
    Transfer(transfer);
}

bool RegisterPreloadDataFactory()
{
    // A reached PreloadData keeps only itself: the assets it lists are kept by what uses them.
    s_ClassAttributes[0] = TypeAttribute{GetNoReferenceTraversalAttributeType(), &s_AttributePresent};
    return AttachCoreClassAttributes(kPreloadDataClassID, s_ClassAttributes, 1) &&
           AttachCoreClassFactory(kPreloadDataClassID, &ProduceClassObject<PreloadData>,
                                  static_cast<std::int32_t>(sizeof(PreloadData)));
}
