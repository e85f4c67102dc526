#include "Runtime/Mono/MonoComponentScriptingBridge.h"

#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Utilities/Word.h"

namespace
{
MonoBehaviour& AsBehaviour(Component& component)
{
    return static_cast<MonoBehaviour&>(component);
}

const MonoBehaviour& AsBehaviour(const Component& component)
{
    return static_cast<const MonoBehaviour&>(component);
}

MonoScript* AsScript(Object& object)
{
    return object.IsDerivedFrom(TypeOf<MonoScript>()) ? static_cast<MonoScript*>(&object) : nullptr;
}

} // namespace

ScriptingClassPtr MonoComponentScriptingBridge::GetBehaviourClass(const Component& behaviour)
{
    return AsBehaviour(behaviour).GetClass();
}

core::string MonoComponentScriptingBridge::GetBehaviourScriptClassName(const Component& behaviour)
{
    return AsBehaviour(behaviour).GetScriptClassName();
}

bool MonoComponentScriptingBridge::IsBehaviourDestroyNotified(const Component& behaviour)
{
    return AsBehaviour(behaviour).IsDestroyNotified();
}

void MonoComponentScriptingBridge::SetBehaviourScript(Component& behaviour, InstanceID script)
{
    AsBehaviour(behaviour).SetScript(PPtr<MonoScript>(script));
}

void MonoComponentScriptingBridge::SetBehaviourClass(Component& behaviour, ScriptingClassPtr klass)
{
    AsBehaviour(behaviour).SetClass(klass);
}

void MonoComponentScriptingBridge::CopyBehaviourScript(Component& copy, const Component& source)
{
    AsBehaviour(copy).CopyScriptFrom(static_cast<const MonoBehaviour&>(source));
}

core::string MonoComponentScriptingBridge::GetBehaviourLoadedScriptFullName(const Component& behaviour)
{
    MonoScript* script = AsBehaviour(behaviour).GetLoadedScript();
    return script != nullptr ? script->GetScriptFullClassName() : core::string();
}

InstanceID MonoComponentScriptingBridge::GetBehaviourScript(const Component& behaviour)
{
    return AsBehaviour(behaviour).GetScript().GetInstanceID();
}

void MonoComponentScriptingBridge::BindProducedBehaviourScript(Component& behaviour, InstanceID script,
                                                               Object* found)
{
    AsBehaviour(behaviour).BindProducedScript(PPtr<MonoScript>(script),
                                              found != nullptr ? AsScript(*found) : nullptr);
}

Object* MonoComponentScriptingBridge::FindScriptForClass(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? FindMonoScriptForClass(manager->GetScripts(), klass) : nullptr;
}

Object* MonoComponentScriptingBridge::CreateScriptForClass(ScriptingClassPtr klass)
{
    return CreateMonoScriptForClass(klass);
}

Object* MonoComponentScriptingBridge::FindScriptByClassName(const char* name)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? FindMonoScriptByName(manager->GetScripts(),
                                                     core::string(name != nullptr ? name : "", kMemTempAlloc))
                              : nullptr;
}

ScriptingClassPtr MonoComponentScriptingBridge::GetScriptClass(Object& script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr ? monoScript->GetClass() : nullptr;
}

core::string MonoComponentScriptingBridge::GetScriptClassName(Object& script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr ? monoScript->GetScriptClassName() : core::string();
}

int MonoComponentScriptingBridge::GetScriptTypeStatus(Object& script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr ? monoScript->GetScriptType() : kScriptTypeNotCompiled;
}

bool MonoComponentScriptingBridge::IsEditorScript(Object& script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr && monoScript->IsEditorScript();
}

ScriptingClassPtr MonoComponentScriptingBridge::GetScriptingClassForType(const TypeInfo* type)
{
    return GetScriptingClassForTypeEntry(type);
}

bool MonoComponentScriptingBridge::IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    return klass == parent || mono_class_is_subclass_of(klass, parent, 1) != 0;
}

const char* MonoComponentScriptingBridge::GetClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : nullptr;
}

const char* MonoComponentScriptingBridge::GetClassNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? mono_class_get_namespace(klass) : nullptr;
}

bool MonoComponentScriptingBridge::GetRequiredComponents(ScriptingClassPtr klass,
                                                         dynamic_array<ScriptingClassPtr>& out)
{
    MonoArray* types = klass != nullptr ? GetRequiredComponentTypes(klass) : nullptr;
    if (types == nullptr)
        return false;
    const std::uint32_t count = GetArrayLength(types);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (!out.push_back(
                ScriptingClassFromSystemType(GetScriptingArrayObjectElement(types, static_cast<int>(i)))))
            return false;
    }
    return true;
}

ScriptingClassPtr
MonoComponentScriptingBridge::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    return klass != nullptr ? GetDisallowingParentScriptClass(klass) : nullptr;
}
