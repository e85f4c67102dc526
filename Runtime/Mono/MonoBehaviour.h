#pragma once
// MonoBehaviour (ClassID 114): the engine side of a script component. It names its script asset
// (m_Script), holds one reference to the shared script cache of the class the script resolved to
// and owns the managed instance of that class, which is bound to it (the instance's native pointer
// is this object) before the class's constructor runs. Classes that are not usable script classes
// (abstract, generic, interface, derived from neither the engine's MonoBehaviour nor its
// ScriptableObject) give no instance. The per-frame
// callbacks and the script's own serialized fields are not handled here. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"

class MonoBehaviour final : public Behaviour
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(MonoBehaviour, Behaviour, 114)

    explicit MonoBehaviour(MemLabelIdentifier label);
    ~MonoBehaviour() override = default;

    bool HasOwnManagedInstance() const override { return true; }
    bool HasInstanceDependentLayout() const override { return true; }
    // The game object's name when attached, else the behaviour's own.
    const char* GetName() const override;
    void SetName(const char* name) override;
    // Marks the behaviour as being destroyed; a second call only reports.
    void WillDestroyComponent() override;
    // Gives back the script cache.
    void CleanupBeforeDelete() override;

    // Gives the behaviour its script and builds its instance from the script's class. Nothing is
    // rebuilt when the ID is the current one (while the world plays, a behaviour without class
    // then reports its script missing). May run managed code, which may destroy the behaviour.
    void SetScript(PPtr<MonoScript> script);
    // With a class: the script listed for it when there is one, else the class alone. Without a
    // class nothing changes (while the world plays, a behaviour without class reports its script
    // missing). May run managed code.
    void SetClass(MonoClass* klass);
    // For a fresh clone, before the source's data is read into it: the source's script when it
    // names one that loads, else the source's class; with neither (while the world plays) the
    // missing script is reported. May run managed code.
    void CopyScriptFrom(const MonoBehaviour& source);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    // For a behaviour just produced from a file, before its data is read: takes the script ID as
    // it stands and builds the instance from the class of the script found under it (no class when
    // none was found), so that the read that follows finds its script bound. May run managed code.
    void BindProducedScript(PPtr<MonoScript> scriptID, MonoScript* script);
    // The script the ID names when it is loaded now; never loads.
    MonoScript* GetLoadedScript() const;

    // The class of the behaviour's script cache; null without one.
    MonoClass* GetClass() const { return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr; }
    // The cache's script type (a MonoScriptType), kScriptTypeNotCompiled without a cache.
    int GetScriptType() const;
    // The script types 1 and 2: the behaviour stands for a scriptable object.
    bool IsScriptableObjectKind() const;
    // The cache's execution order, 0 without a cache.
    std::int32_t GetExecutionOrder() const;
    // The loaded script's class name, else the managed class's name, else empty. Never loads.
    core::string GetScriptClassName() const;
    // The loaded script's full name, else namespace "." class name of the managed class (the name
    // alone without namespace), else empty.
    core::string GetScriptFullClassName() const;
    bool IsDestroyNotified() const { return m_IsDestroying; }
    // Drops the managed instance (unbound from this behaviour) and the script cache.
    void ReleaseInstance();
    // The managed instance; null when the class gave none or it was dropped.
    MonoObject* GetInstance() const { return GetScriptingHandle().Resolve(); }

    // Behaviour's fields, then "m_Script" and "m_Name", then the managed instance's serialized
    // fields. Readers, and a remap that writes the new references back, give the behaviour the
    // script it now names.
    MOXEL_DECLARE_OBJECT_SERIALIZE();

protected:
    // The update managers are driven by the script callbacks, which are not built yet.
    void AddToManager() override {}
    void RemoveFromManager() override {}

private:
    template <class TransferFunction>
    void TransferFields(TransferFunction& transfer);
    // Reads the fields, then binds the script reference just read.
    template <class TransferFunction>
    void ReadAndBindScript(TransferFunction& transfer);
    // Script serialization's transfer of the managed instance's fields, for the visitors it has.
    template <class TransferFunction>
    void TransferScriptInstanceFields(TransferFunction& transfer);
    // Takes the script cache (the script's class and order with a script, the class's with order
    // 0 without) and builds the instance for the valid script types; while the world plays, an
    // unusable class is reported with its script type's warning.
    void RebuildInstance(MonoClass* klass, MonoScript* script);
    void ReleaseScriptCache();
    void LogMissingScript() const;
    void ReportWarning(const core::string& message) const;

    PPtr<MonoScript> m_Script;
    core::string m_Name;
    // One reference to the shared cache of the script's class; null while no class was asked for.
    MonoScriptCache* m_ScriptCache = nullptr;
    bool m_IsDestroying = false;
};

constexpr TransferMetaFlags kMonoBehaviourNameMetaFlags = 0x1;

template <class TransferFunction>
void MonoBehaviour::TransferFields(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", kMonoBehaviourNameMetaFlags);
}

// Attaches the body to the record of ClassID 114 (a run-time initialisation entry calls it).
bool RegisterMonoBehaviourFactory();
