#pragma once
// TextAsset (ClassID 49): an asset holding an arbitrary block of text or bytes, stored after its
// name as the string field "m_Script". The length is exact and bytes of value 0 are kept. It is the
// base of the classes that carry program or script text. The class's record is the core record of
// ClassID 49; RegisterTextAssetFactory gives it its factory (a run-time initialisation entry of
// this file calls it at start-up).

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

class TextAsset : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(TextAsset, NamedObject, 49)

    explicit TextAsset(MemLabelIdentifier label);
    ~TextAsset() override = default;

    // Replaces the content by a copy of text; nothing else changes.
    void SetScript(const core::string& text);
    const core::string& GetScript() const { return m_Script; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    core::string m_Script;
};

// The meta flags of the stored "m_Script" field.
constexpr TransferMetaFlags kTextAssetScriptMetaFlags = 0x4000001;

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kTextAssetScriptMetaFlags);
}

// Attaches the factory (alignment 16, the requested label) to the record of ClassID 49.
bool RegisterTextAssetFactory();
