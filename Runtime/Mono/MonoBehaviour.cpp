#include "Runtime/Mono/MonoBehaviour.h"

#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingExceptionLogging.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingThreadAttachScope.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/RemapScriptFields.h"
#include "Runtime/Mono/Serialization/SafeReadScriptFields.h"
#include "Runtime/Mono/Serialization/StreamReadScriptFields.h"
#include "Runtime/Mono/Serialization/StreamWriteScriptFields.h"
#include "Runtime/Mono/Serialization/TypeTreeScriptFields.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Word.h"

// Programs that link the scripting host keep this file's factory entry although nothing calls it.
extern "C" const char MoxelMonoBehaviourLinked = 0;

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;

void RegisterMonoBehaviourFactoryEntry(void*)
{
    RegisterMonoBehaviourFactory();
}

void RemoveMonoBehaviourFactoryEntry(void*)
{
    AttachCoreClassFactory(kMonoBehaviourClassID, nullptr, 0);
    AttachCoreClassHooks(kMonoBehaviourClassID, nullptr, nullptr, nullptr);
}

RegisterRuntimeInitializeAndCleanup s_MonoBehaviourFactoryEntry(&RegisterMonoBehaviourFactoryEntry,
                                                                &RemoveMonoBehaviourFactoryEntry);

// The script the ID names when it is loaded now; never loads.
MonoScript* LoadedScript(PPtr<MonoScript> script)
{
    if (script.IsNull())
        return nullptr;
    Object* object = InstanceIDToObjectThreadSafe(script.GetInstanceID(), true);
    return object != nullptr && object->IsDerivedFrom(TypeOf<MonoScript>()) ? static_cast<MonoScript*>(object)
                                                                            : nullptr;
}
} // namespace

MonoBehaviour::MonoBehaviour(MemLabelIdentifier label)
    : Behaviour(label), m_Name(kMemString), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this),
      m_RenderObjectNode(this)
{
}

const char* MonoBehaviour::GetName() const
{
    if (GameObject* go = GetGameObjectPtr())
        return go->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* go = GetGameObjectPtr())
    {
        go->SetName(name);
        return;
    }
    // The text may be this behaviour's own name.
    const core::string copy(name != nullptr ? name : "", kMemTempAlloc);
    m_Name.assign(copy.c_str());
}

void MonoBehaviour::SetScript(PPtr<MonoScript> script, MonoObject* existing)
{
    if (script == m_Script)
    {
        if (IsWorldPlaying() && GetClass() == nullptr)
            LogMissingScript();
        return;
    }
    m_Script = script;
    MonoScript* loaded = script.IsNull() ? nullptr : script.GetIfOfType();
    MonoClass* klass = loaded != nullptr ? loaded->GetClass() : nullptr;
    const bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    RebuildInstance(klass, existing, loaded);
    if (added && IsAddedToManager())
        AddToManager();
}

void MonoBehaviour::SetClass(MonoClass* klass, MonoObject* existing)
{
    if (klass == nullptr)
    {
        if (IsWorldPlaying() && GetClass() == nullptr)
            LogMissingScript();
        return;
    }
    MonoManager* manager = GetMonoManager();
    if (MonoScript* script =
            manager != nullptr ? FindMonoScriptForClass(manager->GetScripts(), klass) : nullptr)
    {
        SetScript(PPtr<MonoScript>(script), existing);
        return;
    }
    const bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    RebuildInstance(klass, existing, nullptr);
    if (added && IsAddedToManager())
        AddToManager();
}

void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& source)
{
    if (!source.m_Script.IsNull() && source.m_Script.GetIfOfType() != nullptr)
    {
        SetScript(source.m_Script);
        return;
    }
    if (MonoClass* klass = source.GetClass())
    {
        SetClass(klass);
        return;
    }
    if (IsWorldPlaying() && GetClass() == nullptr)
        LogMissingScript();
}

void MonoBehaviour::BindProducedScript(PPtr<MonoScript> scriptID, MonoScript* script)
{
    m_Script = scriptID;
    RebuildInstance(script != nullptr ? script->GetClass() : nullptr, nullptr, script);
}

MonoScript* MonoBehaviour::GetLoadedScript() const
{
    return LoadedScript(m_Script);
}

void MonoBehaviour::CleanupBeforeDelete()
{
    // A behaviour deleted without being deactivated first leaves no record pointing at it.
    StopAllCoroutines();
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    ReleaseScriptCache();
    Super::CleanupBeforeDelete();
}

void MonoBehaviour::ReleaseInstance()
{
    SetScriptingWrapper(nullptr);
    ReleaseScriptCache();
}

void MonoBehaviour::ReleaseScriptCache()
{
    m_Methods = nullptr;
    if (m_ScriptCache == nullptr)
        return;
    m_ScriptCache->Release();
    m_ScriptCache = nullptr;
}

int MonoBehaviour::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotCompiled;
}

bool MonoBehaviour::IsScriptableObjectKind() const
{
    const int type = GetScriptType();
    return m_ScriptCache != nullptr && (type == kScriptTypeScriptableObject || type == kScriptTypeOtherValid);
}

std::int32_t MonoBehaviour::GetExecutionOrder() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->executionOrder : 0;
}

void MonoBehaviour::RebuildInstance(MonoClass* klass, MonoObject* existing, MonoScript* script)
{
    ReleaseInstance();
    // A script brings its own execution order; a class alone gets its declared default.
    m_ScriptCache = script != nullptr
                        ? GetOrCreateScriptCache(script->GetClass(), script, script->GetExecutionOrder())
                        : GetOrCreateScriptCache(klass, nullptr, 0);
    if (GetMonoManager() == nullptr)
        return;
    const int scriptType = GetScriptType();
    if (!IsValidScriptType(scriptType))
    {
        if (IsWorldPlaying())
            ReportWarning(GetScriptTypeWarning(scriptType, GetScriptFullClassName()));
        return;
    }
    m_Methods = m_ScriptCache->methods.data();
    if (existing != nullptr)
    {
        CreateScriptingWrapperForObject(existing, this);
        return;
    }

    // A behaviour read from a level is bound on the loading thread, which makes the instance and
    // runs its constructor attached for the while (the scope does nothing on the main thread).
    ScriptingThreadAttachScope attach(mono_get_root_domain());
    MonoObject* instance = NewScriptingObject(GetClass());
    if (instance == nullptr)
    {
        const core::string message = FormatString("The script behaviour '%s' could not be instantiated!",
                                                  GetScriptFullClassName().c_str());
        ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID(), 0, 0);
        return;
    }
    // Bound before the constructor runs, so that script code in it reaches this object.
    CreateScriptingWrapperForObject(instance, this);
    const InstanceID id = GetInstanceID();
    MonoObject* exception = nullptr;
    CallDefaultConstructor(instance, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, id, nullptr);
}

void MonoBehaviour::LogMissingScript() const
{
    GameObject* go = GetGameObjectPtr();
    const char* name = go != nullptr ? go->GetName() : nullptr;
    ReportWarning(FormatString("The referenced script on this Behaviour (Game Object '%s') is missing!",
                               name != nullptr && name[0] != '\0' ? name : "<null>"));
}

void MonoBehaviour::ReportWarning(const core::string& message) const
{
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID(), 0, 0);
}

core::string MonoBehaviour::GetScriptClassName() const
{
    if (MonoScript* script = LoadedScript(m_Script))
        return script->GetScriptClassName();
    if (MonoClass* klass = GetClass())
        return core::string(mono_class_get_name(klass));
    return core::string();
}

core::string MonoBehaviour::GetScriptFullClassName() const
{
    if (MonoScript* script = LoadedScript(m_Script))
        return script->GetScriptFullClassName();
    MonoClass* klass = GetClass();
    return klass != nullptr ? ScriptingClassFullName(klass) : core::string();
}

template <class TransferFunction>
void MonoBehaviour::ReadAndBindScript(TransferFunction& transfer)
{
    const PPtr<MonoScript> current = m_Script;
    TransferFields(transfer);
    const PPtr<MonoScript> read = m_Script;
    m_Script = current;
    SetScript(read);
}

// The fields of the managed instance follow the behaviour's own, through its script cache.
template <class TransferFunction>
void MonoBehaviour::TransferScriptInstanceFields(TransferFunction& transfer)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    if constexpr (std::is_same_v<TransferFunction, StreamWriteTransfer>)
        TransferScriptFieldsStreamWrite(transfer, instance, GetClass(), m_ScriptCache);
    else if constexpr (std::is_same_v<TransferFunction, StreamReadTransfer>)
        TransferScriptFieldsStreamRead(transfer, instance, GetClass(), m_ScriptCache);
    else if constexpr (std::is_same_v<TransferFunction, SwappedStreamReadTransfer>)
        TransferScriptFieldsSwappedRead(transfer, instance, GetClass(), m_ScriptCache);
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        TransferScriptFieldsTypeTree(transfer, instance, GetClass(), m_ScriptCache);
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        TransferScriptFieldsRemap(transfer, instance, GetClass(), m_ScriptCache);
    else if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        TransferScriptFieldsSafeRead(transfer, instance, GetClass(), m_ScriptCache);
}

template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        if (transfer.IsWritingBack())
            ReadAndBindScript(transfer);
        else
            TransferFields(transfer);
    }
    else if constexpr (TransferFunction::IsReading())
        ReadAndBindScript(transfer);
    else
        TransferFields(transfer);
    TransferScriptInstanceFields(transfer);
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

bool RegisterMonoBehaviourFactory()
{
    return AttachCoreClassFactory(kMonoBehaviourClassID, &ProduceClassObject<MonoBehaviour>,
                                  static_cast<std::int32_t>(sizeof(MonoBehaviour))) &&
           AttachCoreClassHooks(kMonoBehaviourClassID, &MonoBehaviour::InitializeClass, nullptr, nullptr);
}
