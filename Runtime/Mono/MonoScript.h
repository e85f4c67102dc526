#pragma once
// MonoScript (ClassID 115): the asset that stands for one managed script class, stored by name
// (class name, namespace, assembly name) with its execution order, a hash of its serialized
// properties and an editor-only flag. Waking it (AwakeFromLoad / AwakeFromLoadThreaded) resolves
// the class through the MonoManager; until then the script has no class information. Script
// components name their script by its instance ID. The body attaches itself to the core record
// at start-up (RegisterMonoScriptFactory).

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Utilities/Hash128Transfer.h"

class MonoScript : public TextAsset
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(MonoScript, TextAsset, 115)

    explicit MonoScript(MemLabelIdentifier label);
    ~MonoScript() override = default;

    // With awake-mode bit 0x2 the class was resolved on the loading thread and is kept.
    void AwakeFromLoad(int awakeMode) override;
    void AwakeFromLoadThreaded() override;
    bool IgnoresReferenceTracking() const override { return true; }

    // Fills the names from a managed class (nested classes as Outer/Inner), clears the text, the
    // hash and the editor flag, and enters the script into the MonoManager's list.
    void Init(MonoClass* klass);
    // Looks the class up again by the stored names.
    void RebuildClass();

    // Null before the script was woken and when no class of its names was found.
    MonoClass* GetClass() const { return m_Class; }
    // A ScriptTypeStatus: kScriptTypeNotCompiled before the script was woken, else the class's
    // classification (ClassifyScriptClass).
    int GetScriptTypeStatus() const;

    const core::string& GetScriptClassName() const { return m_ClassName; }
    // Namespace "." class name, the class name alone in the global namespace.
    core::string GetScriptFullClassName() const;
    const core::string& GetNamespace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    std::int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    void SetClassName(const core::string& name) { m_ClassName = name; }
    void SetNamespace(const core::string& nameSpace) { m_Namespace = nameSpace; }
    void SetAssemblyName(const core::string& name) { m_AssemblyName = name; }
    void SetExecutionOrder(std::int32_t order) { m_ExecutionOrder = order; }
    void SetPropertiesHash(const Hash128& hash) { m_PropertiesHash = hash; }
    void SetEditorScript(bool editorScript) { m_IsEditorScript = editorScript; }

    void VirtualTransferStreamWrite(StreamWriteTransfer& transfer) override;
    void VirtualTransferStreamRead(StreamReadTransfer& transfer) override;
    void VirtualTransferRemap(PPtrRemapTransfer& transfer) override;
    void VirtualTransferTypeTree(TypeTreeBuilder& transfer) override;
    void VirtualTransferSwappedRead(SwappedStreamReadTransfer& transfer) override;
    // Data of version 1 or older names its assembly by an identifier, converted to today's name.
    void VirtualTransferSafeRead(SafeReadTransfer& transfer) override;

    // The stored form (version 4): the name, then the fields below; the text is not stored.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ConvertVersionOneAssembly(SafeReadTransfer& transfer);

    std::int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    MonoClass* m_Class = nullptr;
    bool m_IsResolved = false;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

constexpr TransferMetaFlags kMonoScriptFieldMetaFlags = 0x10;
constexpr TransferMetaFlags kMonoScriptEditorFlagMetaFlags = 0x1;

template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    // The text the base class holds stays empty for scripts and is not stored.
    TextAsset::Super::Transfer(transfer);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kMonoScriptFieldMetaFlags);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kMonoScriptFieldMetaFlags);
    transfer.Transfer(m_ClassName, "m_ClassName", kMonoScriptFieldMetaFlags);
    transfer.Transfer(m_Namespace, "m_Namespace", kMonoScriptFieldMetaFlags);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kMonoScriptFieldMetaFlags);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kMonoScriptEditorFlagMetaFlags);
}

// Appends the class's name with its enclosing classes first, separated by '/'.
void AppendNestedClassName(MonoClass* klass, core::string& out);

// A new run-time script for a class that has none yet: registered, reset, filled from the class
// and woken. Null when klass is null or the object could not be made.
MonoScript* CreateMonoScriptForClass(MonoClass* klass);

// Attaches the body to the record of ClassID 115 (a run-time initialisation entry calls it).
bool RegisterMonoScriptFactory();
