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

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

bool RegisterPreloadDataFactory()
{
    // A reached PreloadData keeps only itself: the assets it lists are kept by what uses them.
    s_ClassAttributes[0] = TypeAttribute{GetNoReferenceTraversalAttributeType(), &s_AttributePresent};
    return AttachCoreClassAttributes(kPreloadDataClassID, s_ClassAttributes, 1) &&
           AttachCoreClassFactory(kPreloadDataClassID, &ProduceClassObject<PreloadData>,
                                  static_cast<std::int32_t>(sizeof(PreloadData)));
}
