#include "Runtime/BaseClasses/ComponentScripting.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/CoreClasses.h"

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;

ComponentScriptingBridge* s_Bridge = nullptr;
} // namespace

void SetComponentScriptingBridge(ComponentScriptingBridge* bridge)
{
    s_Bridge = bridge;
}

ComponentScriptingBridge* GetComponentScriptingBridge()
{
    return s_Bridge;
}

const TypeInfo* GetScriptBehaviourType()
{
    return GetCoreClassType(kMonoBehaviourClassID);
}

bool IsScriptBehaviour(const Component& component)
{
    return component.IsDerivedFrom(GetScriptBehaviourType());
}

ScriptingClassPtr GetScriptBehaviourClass(const Component& behaviour)
{
    return s_Bridge != nullptr ? s_Bridge->GetBehaviourClass(behaviour) : nullptr;
}

bool IsScriptBehaviourDestroyNotified(const Component& behaviour)
{
    return s_Bridge != nullptr && s_Bridge->IsBehaviourDestroyNotified(behaviour);
}

void CopyScriptBehaviourScript(Component& copy, const Component& source)
{
    if (s_Bridge != nullptr)
        s_Bridge->CopyBehaviourScript(copy, source);
}

core::string GetScriptBehaviourLoadedScriptFullName(const Component& behaviour)
{
    return s_Bridge != nullptr ? s_Bridge->GetBehaviourLoadedScriptFullName(behaviour) : core::string();
}

InstanceID GetScriptBehaviourScript(const Component& behaviour)
{
    return s_Bridge != nullptr ? s_Bridge->GetBehaviourScript(behaviour) : 0;
}

void BindProducedScriptBehaviourScript(Component& behaviour, InstanceID script, Object* found)
{
    if (s_Bridge != nullptr)
        s_Bridge->BindProducedBehaviourScript(behaviour, script, found);
}

Object* FindScriptForClass(ScriptingClassPtr klass)
{
    return s_Bridge != nullptr && klass != nullptr ? s_Bridge->FindScriptForClass(klass) : nullptr;
}

Object* FindOrCreateScriptForClass(ScriptingClassPtr klass)
{
    if (Object* script = FindScriptForClass(klass))
        return script;
    return s_Bridge != nullptr && klass != nullptr ? s_Bridge->CreateScriptForClass(klass) : nullptr;
}

ScriptingClassPtr GetScriptingClassForType(const TypeInfo* type)
{
    return s_Bridge != nullptr && type != nullptr ? s_Bridge->GetScriptingClassForType(type) : nullptr;
}

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return s_Bridge != nullptr && klass != nullptr && parent != nullptr &&
           s_Bridge->IsSubclassOf(klass, parent);
}
