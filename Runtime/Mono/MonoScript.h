#pragma once
// MonoScript (ClassID 115): the asset that stands for one managed script class, stored by name
// (class name, namespace, assembly name) with its execution order, a hash of its serialized
// properties and an editor-only flag. Waking it (AwakeFromLoad, or AwakeFromLoadThreaded on the
// loading thread) resolves the class through the MonoManager and takes the class's shared script
// cache (MonoScriptCache.h), which carries the class, the script type and the method table; until
// then the script has no class information. Script components name their script by its instance
// ID, and the MonoManager lists every script (ScriptList, sorted by instance ID). The body
// attaches itself to the core record at start-up (RegisterMonoScriptFactory).

#include <cstdint>
#include <type_traits>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Utilities/Hash128Transfer.h"

struct MonoScriptCache;

class MonoScript : public TextAsset
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(MonoScript, TextAsset, 115)

    explicit MonoScript(MemLabelIdentifier label);
    ~MonoScript() override = default;

    // Lets go of the script cache.
    void CleanupBeforeDelete() override;
    // With awake-mode bit 0x2 the cache was taken on the loading thread and is kept.
    void AwakeFromLoad(int awakeMode) override;
    // On the loading thread, attached to the runtime for the while.
    void AwakeFromLoadThreaded() override;
    bool IgnoresReferenceTracking() const override { return true; }

    // Fills the names from a managed class (nested classes as Outer/Inner, with the namespace of
    // the outermost class), clears the text, the hash and the editor flag, and enters the script
    // into the MonoManager's list.
    void Init(MonoClass* klass);
    // Looks the class up again by the stored names and takes its cache in place of the one held.
    void RebuildScriptCache();
    // Lets go of the cache; nothing when there is none.
    void ReleaseScriptCache();
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }

    // Null before the script was woken and when no class of its names was found.
    MonoClass* GetClass() const;
    // A MonoScriptType: kScriptTypeNotCompiled before the script was woken, else its cache's.
    int GetScriptType() const;

    // The class name; nested classes are written with their enclosing classes, Outer/Inner.
    virtual const core::string& GetScriptClassName() const { return m_ClassName; }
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

    // The stored form (version 4): the name, then the fields below; the text is not stored. Data
    // of version 1 or older names its assembly by an identifier, converted to today's name.
    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    void ConvertVersionOneAssembly(SafeReadTransfer& transfer);

    std::int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache = nullptr;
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
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        if (transfer.IsVersionAtMost(1))
            ConvertVersionOneAssembly(transfer);
    }
}

// Appends the class's name with its enclosing classes first, separated by '/'.
void AppendNestedClassName(MonoClass* klass, core::string& out);

// A new run-time script for a class that has none yet: registered, reset, filled from the class
// and woken. Null when klass is null or the object could not be made.
MonoScript* CreateMonoScriptForClass(MonoClass* klass);

// Over the MonoManager's script list; entries that name no script are passed over.
// The first script whose class is klass; a null class matches the first script without a class.
MonoScript* FindMonoScriptForClass(const ScriptList& scripts, ScriptingClassPtr klass);
// The first script of that class name; a name with dots is split at its last dot into namespace
// and class name, and both must match.
MonoScript* FindMonoScriptByName(const ScriptList& scripts, const core::string& name);
// Enters the script into the sorted list once.
void InsertScriptInstanceID(ScriptList& scripts, const MonoScript& script);

// Attaches the body to the record of ClassID 115 (a run-time initialisation entry calls it).
bool RegisterMonoScriptFactory();
