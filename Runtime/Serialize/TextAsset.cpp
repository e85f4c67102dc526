#include "Runtime/Serialize/TextAsset.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kTextAssetClassID = 49;

void RegisterTextAssetFactoryEntry(void*)
{
    RegisterTextAssetFactory();
}

void RemoveTextAssetFactoryEntry(void*)
{
    AttachCoreClassFactory(kTextAssetClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_TextAssetFactoryEntry(&RegisterTextAssetFactoryEntry,
                                                            &RemoveTextAssetFactoryEntry);
} // namespace

TextAsset::TextAsset(MemLabelIdentifier label) : NamedObject(label), m_Script(kMemString) {}

void TextAsset::SetScript(const core::string& text)
{
    // An owned copy: text may refer to memory that does not outlive it.
    m_Script.assign(text.data(), text.size());
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

bool RegisterTextAssetFactory()
{
    return AttachCoreClassFactory(kTextAssetClassID, &ProduceClassObject<TextAsset>,
                                  static_cast<std::int32_t>(sizeof(TextAsset)));
}
