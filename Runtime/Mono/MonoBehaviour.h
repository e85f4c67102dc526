#pragma once
// MonoBehaviour (ClassID 114): the engine side of a script component. It names its script asset
// (m_Script), holds one reference to the shared script cache of the class the script resolved to
// and owns the managed instance of that class, which is bound to it (the instance's native pointer
// is this object) before the class's constructor runs. Classes that are not usable script classes
// (abstract, generic, interface, derived from neither the engine's MonoBehaviour nor its
// ScriptableObject) give no instance. While it runs (enabled on an active game object) it
// takes part in the update managers for the callbacks its script defines and delivers Awake,
// OnEnable, Start, OnDisable and OnDestroy in their order (MonoBehaviourCallbacks.cpp); the
// script's own serialized fields are script serialization's. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMethodTable.h"

class RenderTexture;

class MonoBehaviour final : public Behaviour
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(MonoBehaviour, Behaviour, 114)

    explicit MonoBehaviour(MemLabelIdentifier label);
    ~MonoBehaviour() override = default;

    // Installs the script message handler for the class and the sort-order table's lookup of a
    // behaviour's execution order (an initialise hook).
    static void InitializeClass();

    bool HasOwnManagedInstance() const override { return true; }
    bool HasInstanceDependentLayout() const override { return true; }
    // The game object's name when attached, else the behaviour's own.
    const char* GetName() const override;
    void SetName(const char* name) override;
    // Marks the behaviour as being destroyed (a second call only reports) and, once Awake ran,
    // calls OnDestroy (a scriptable object gets OnDisable first).
    void WillDestroyComponent() override;
    // Leaves the update managers and gives back the script cache.
    void CleanupBeforeDelete() override;
    // Recomputes the game object's messages; a running behaviour joins the managers (Awake and
    // OnEnable come from there), a disabled one on an active game object and a scriptable object
    // get Awake (the scriptable object OnEnable too).
    void AwakeFromLoad(int awakeMode) override;
    // Stops every coroutine, then leaves the managers.
    void Deactivate(int operation) override;
    // The bits of the masked messages the script handles.
    std::uint32_t GetSupportedMessageMask() const override;

    // The managers' calls: the start sequence once, then the script's method, while the game
    // object is active.
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    // The render manager's call after a camera drew its scene: the start sequence when due, then
    // "OnRenderObject" while the game object is active (MonoBehaviourRendering.cpp).
    void CallOnRenderObject() override;
    // The image filter of a script with "OnRenderImage" on a camera's game object: the start
    // sequence when due, then "OnRenderImage" with the wrappers of the two textures (null for the
    // back buffer); an enumerator it returns runs as a coroutine.
    static void RenderImageFilter(Behaviour* behaviour, RenderTexture* source, RenderTexture* destination);

    // Calls the method on the instance without arguments, whatever the game object's state;
    // false when it threw (logged).
    bool CallMethod(ScriptingMethodHandle method);
    // Calls the method-table entry when it exists and the game object is active; the result.
    ScriptingObjectPtr CallMethodIfActive(int slot);
    // The method of that name without parameters, in the class or its bases; false when there is
    // none or it threw.
    bool CallMethodByName(const char* name);
    // Calls the method with one optional argument, converted to its parameter where the runtime
    // would not take it as it is; the exception comes back in *exception, not logged. Null when
    // the argument count does not fit (logged).
    ScriptingObjectPtr CallMethodWithArgument(ScriptingMethodHandle method, ScriptingObjectPtr argument,
                                              ScriptingObjectPtr* exception);
    // Before a scriptable object is unloaded or destroyed: OnDisable (and its internal form)
    // whether or not Awake ran. Whether the instance is still alive.
    bool CallOnDisableForUnload();
    // The delayed start call; runs Start once.
    static int DelayedStartCall(Object* object, void* userData);
    // The message system's catch-all for the script: the entry of the message, with the message's
    // argument. CanHandleNotifyMessage tells whether the script has one.
    static void ScriptMessageHandler(Object* receiver, std::int32_t messageID, MessageData& data);
    static bool CanHandleNotifyMessage(Object* receiver, std::int32_t messageID);

    // Coroutines (MonoBehaviourCoroutines.cpp). Starts a coroutine over the enumerator and runs its
    // first step; *coroutine gets the record while it still runs, else null. False when it could
    // not start or its first step threw.
    static bool TryCreateAndRunCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator,
                                         ScriptingMethodHandle method, Coroutine** coroutine);
    // From an enumerator a script passed: the managed Coroutine while it runs, else null. An
    // inactive game object starts nothing (logged).
    ScriptingObjectPtr StartCoroutineManaged(ScriptingObjectPtr enumerator);
    // Calls the script method of that name with the optional argument and runs the enumerator it
    // returns; the record while it runs, else null.
    Coroutine* StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    // Calls the method with the optional argument (its exception logged); an enumerator that a
    // coroutine method returns runs as a coroutine, whose record comes back while it runs.
    Coroutine* InvokeMethodOrCoroutineChecked(ScriptingMethodHandle method, ScriptingObjectPtr argument);
    // Stopping cancels the queued steps of the matching coroutines and detaches them: by the name
    // of the method that made it (the oldest such coroutine), by enumerator, by record, or all.
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineByCoroutine(Coroutine* coroutine);
    void StopAllCoroutines();
    bool HasActiveCoroutines() const { return !m_ActiveCoroutines.IsEmpty(); }

    bool DidAwake() const { return m_DidAwake; }
    // Whether the immediate-mode GUI lays out the behaviour's GUI callback (true when made).
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    bool DidStart() const { return m_DidStart; }
    // The entry of the method table; empty without a valid script.
    ScriptingMethodHandle GetMethod(int slot) const;
    // The instance exists and still names this behaviour (it was not destroyed meanwhile).
    bool IsInstanceAlive() const;

    // Gives the behaviour its script and builds its instance from the script's class, or binds
    // the existing managed object of that class (one being constructed by script code) instead.
    // Nothing is rebuilt when the ID is the current one (while the world plays, a behaviour
    // without class then reports its script missing). May run managed code, which may destroy the
    // behaviour.
    void SetScript(PPtr<MonoScript> script, MonoObject* existing = nullptr);
    // With a class: the script listed for it when there is one, else the class alone. Without a
    // class nothing changes (while the world plays, a behaviour without class reports its script
    // missing). May run managed code.
    void SetClass(MonoClass* klass, MonoObject* existing = nullptr);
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
    // The start call is queued, the managers of the defined callbacks joined, Awake (once) and
    // OnEnable called; OnDisable and the cancelled start call on the way out.
    void AddToManager() override;
    void RemoveFromManager() override;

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
    // 0 without) and builds the instance for the valid script types, or binds the existing one;
    // while the world plays, an unusable class is reported with its script type's warning.
    void RebuildInstance(MonoClass* klass, MonoObject* existing, MonoScript* script);
    void ReleaseScriptCache();
    void LogMissingScript() const;
    void ReportWarning(const core::string& message) const;

    void CallAwake();
    void CallStart();
    // Start when it has not run, then the slot's method while alive.
    void CallUpdateMethod(int slot);
    bool HasStartMethod() const;
    // The method's result runs as a coroutine when the method is a coroutine method.
    Coroutine* StartCoroutineFromResult(ScriptingMethodHandle method, ScriptingObjectPtr result);
    void DetachCoroutine(Coroutine& coroutine);
    bool IsStateMachine() const;
    void AddBehaviourCallbacksToManagers();
    // Registers the behaviour's image filter with the camera of its game object, or removes it,
    // when the script has "OnRenderImage"; the method's ImageEffectTransformsToLDR and
    // ImageEffectOpaque attributes set the filter's flags.
    void UpdateImageFilterRegistration(bool add);
    // OnDisable and its internal form, each when the script has it; false once the behaviour or
    // its instance is gone.
    bool CallDisableMethods();
    void HandleNotifyMessage(std::int32_t messageID, MessageData& data);

    PPtr<MonoScript> m_Script;
    core::string m_Name;
    // One reference to the shared cache of the script's class; null while no class was asked for.
    MonoScriptCache* m_ScriptCache = nullptr;
    // The cache's method table while the script type is valid; null otherwise.
    const ScriptingMethodHandle* m_Methods = nullptr;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    // In the render manager's list while running, when the script has "OnRenderObject".
    BehaviourListNode m_RenderObjectNode;
    // Oldest first.
    List<Coroutine> m_ActiveCoroutines;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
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
