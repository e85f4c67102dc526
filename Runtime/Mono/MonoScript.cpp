#include "Runtime/Mono/MonoScript.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntimeInitialization.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingThreadAttachScope.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// Programs that link the scripting host keep this file's factory entry although nothing calls it.
extern "C" const char MoxelMonoScriptLinked = 0;

namespace
{
constexpr ClassID kMonoScriptClassID = 115;
constexpr int kAwakeFromLoadThreadedDone = 0x2;
constexpr int kAwakeFromLoadDefault = 4;

void RegisterMonoScriptFactoryEntry(void*)
{
    RegisterMonoScriptFactory();
}

void RemoveMonoScriptFactoryEntry(void*)
{
    AttachCoreClassFactory(kMonoScriptClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_MonoScriptFactoryEntry(&RegisterMonoScriptFactoryEntry,
                                                             &RemoveMonoScriptFactoryEntry);
} // namespace

MonoScript::MonoScript(MemLabelIdentifier label)
    : TextAsset(label), m_ClassName(kMemString), m_Namespace(kMemString), m_AssemblyName(kMemString)
{
}

void MonoScript::CleanupBeforeDelete()
{
    ReleaseScriptCache();
    Super::CleanupBeforeDelete();
}

void MonoScript::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if ((awakeMode & kAwakeFromLoadThreadedDone) != 0)
        return;
    RebuildScriptCache();
}

void MonoScript::AwakeFromLoadThreaded()
{
    // The class lookup and the new cache's managed queries run on the loading thread, which the
    // runtime serves only while it is attached; the scope does nothing on the main thread.
    if (!IsMonoRuntimeInitialized())
    {
        RebuildScriptCache();
        return;
    }
    ScriptingThreadAttachScope attach(mono_get_root_domain());
    RebuildScriptCache();
}

void MonoScript::RebuildScriptCache()
{
    MonoManager* manager = GetMonoManager();
    MonoClass* klass = manager != nullptr
                           ? manager->FindClassInAssembly(GetScriptClassName(), m_Namespace, m_AssemblyName)
                           : nullptr;
    ReleaseScriptCache();
    // Comes with the reference this script holds; a missing class has its cache too.
    m_ScriptCache = GetOrCreateScriptCache(klass, this, m_ExecutionOrder);
}

void MonoScript::ReleaseScriptCache()
{
    if (m_ScriptCache == nullptr)
        return;
    m_ScriptCache->Release();
    m_ScriptCache = nullptr;
}

MonoClass* MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int MonoScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotCompiled;
}

void MonoScript::Init(MonoClass* klass)
{
    m_ClassName.clear();
    AppendNestedClassName(klass, m_ClassName);
    // The runtime gives nested classes no namespace; the class is found through its outermost
    // enclosing class, whose namespace is the one stored.
    MonoClass* outermost = klass;
    while (MonoClass* outer = mono_class_get_nesting_type(outermost))
        outermost = outer;
    const char* nameSpace = mono_class_get_namespace(outermost);
    m_Namespace.assign(nameSpace != nullptr ? nameSpace : "");
    const char* assembly = mono_image_get_name(mono_class_get_image(klass));
    m_AssemblyName.assign(assembly != nullptr ? assembly : "");
    SetScript(core::string());
    m_IsEditorScript = false;
    m_PropertiesHash = Hash128();
    if (MonoManager* manager = GetMonoManager())
        InsertScriptInstanceID(manager->GetScripts(), *this);
}

core::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    core::string full(m_Namespace);
    full.append(".");
    full.append(m_ClassName);
    return full;
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

void MonoScript::ConvertVersionOneAssembly(SafeReadTransfer& transfer)
{
    // Old data named the assembly by an identifier; an absent one leaves the name read so far.
    transfer.Transfer(m_AssemblyName, "m_AssemblyIdentifier");
    if (m_AssemblyName == "Moxel Engine Special")
    {
        m_AssemblyName.assign("MoxelEngine.dll");
        m_Namespace.assign("MoxelEngine");
    }
    else if (m_AssemblyName == "Moxel Editor Special")
    {
        m_AssemblyName.assign("MoxelEditor.dll");
        m_Namespace.assign("MoxelEditor");
    }
    else
    {
        core::string name("Assembly - ");
        name.append(m_AssemblyName);
        name.append(".dll");
        m_AssemblyName = name;
    }
}

void AppendNestedClassName(MonoClass* klass, core::string& out)
{
    if (klass == nullptr)
        return;
    if (MonoClass* outer = mono_class_get_nesting_type(klass))
    {
        AppendNestedClassName(outer, out);
        out.append("/");
    }
    const char* name = mono_class_get_name(klass);
    out.append(name != nullptr ? name : "");
}

MonoScript* CreateMonoScriptForClass(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    Object* made = ProduceObject(TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(made);
    script->Reset();
    script->Init(klass);
    script->AwakeFromLoad(kAwakeFromLoadDefault);
    return script;
}

bool RegisterMonoScriptFactory()
{
    return AttachCoreClassFactory(kMonoScriptClassID, &ProduceClassObject<MonoScript>,
                                  static_cast<std::int32_t>(sizeof(MonoScript)));
}

void InsertScriptInstanceID(ScriptList& scripts, const MonoScript& script)
{
    const PPtr<MonoScript> entry(script.GetInstanceID());
    PPtr<MonoScript>* position =
        std::lower_bound(scripts.begin(), scripts.end(), entry,
                         [](const PPtr<MonoScript>& a, const PPtr<MonoScript>& b) {
                             return a.GetInstanceID() < b.GetInstanceID();
                         });
    if (position != scripts.end() && *position == entry)
        return;
    const std::size_t index = static_cast<std::size_t>(position - scripts.begin());
    if (!scripts.push_back(entry))
        return;
    std::rotate(scripts.begin() + index, scripts.end() - 1, scripts.end());
}

namespace
{
// The script an entry names when it is one; loads a stored script that is not in memory.
MonoScript* ScriptOf(const PPtr<MonoScript>& entry)
{
    return entry.IsNull() ? nullptr : entry.GetIfOfType();
}
} // namespace

MonoScript* FindMonoScriptForClass(const ScriptList& scripts, ScriptingClassPtr klass)
{
    for (const PPtr<MonoScript>& entry : scripts)
    {
        MonoScript* script = ScriptOf(entry);
        if (script != nullptr && script->GetClass() == klass)
            return script;
    }
    return nullptr;
}

MonoScript* FindMonoScriptByName(const ScriptList& scripts, const core::string& name)
{
    const std::size_t dot = name.rfind('.');
    const bool qualified = dot != core::string::npos;
    const core::string nameSpace = qualified ? core::string(name.c_str(), dot, kMemTempAlloc) : core::string();
    const core::string className = qualified ? core::string(name.c_str() + dot + 1, kMemTempAlloc) : name;
    for (const PPtr<MonoScript>& entry : scripts)
    {
        MonoScript* script = ScriptOf(entry);
        if (script == nullptr || script->GetScriptClassName() != className)
            continue;
        if (!qualified || script->GetNamespace() == nameSpace)
            return script;
    }
    return nullptr;
}
