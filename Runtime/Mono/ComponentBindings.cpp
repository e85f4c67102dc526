#include "Runtime/Mono/ComponentBindings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "Runtime/Mono/ScriptingComponentLookup.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// The game object of the component behind the wrapper; a destroyed or detached component raises.
GameObject& OwnerOf(ScriptingObjectPtr self)
{
    GameObject* go = ScriptingSelf<Component>(self).GetGameObjectPtr();
    if (go == nullptr)
        RaiseNullReferenceForSelf();
    return *go;
}

core::string EngineString(MonoString* string)
{
    core::string text(kMemString);
    ScriptingStringToEngineString(text, string);
    return text;
}

// The game object's first component is its transform; its wrapper is the one bound to it, made
// on demand.
ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    GameObject* go = ScriptingSelf<Component>(self).GetGameObjectPtr();
    if (go == nullptr)
        RaiseMoxelException("The component is not attached to any game object!");
    return ScriptingWrapperForObject(go->GetComponentPtrAtIndex(0));
}

ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    return ScriptingWrapperForObject(ScriptingSelf<Component>(self).GetGameObjectPtr());
}

// The result goes to the caller's typed slot (a ref argument), through the collector's barrier.
void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr* result)
{
    RaiseNullReferenceIfNull(result);
    Component* component = ScriptingOptionalObject<Component>(self);
    if (component == nullptr || component->GetGameObjectPtr() == nullptr)
    {
        StoreScriptingObjectSlot(result, nullptr);
        RaiseNullReferenceForSelf();
    }
    StoreScriptingObjectSlot(result, FindOwnComponentOfSystemType(*component->GetGameObjectPtr(), type));
}

ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, MonoString* typeName)
{
    const core::string name = EngineString(typeName);
    return FindComponentByTypeName(OwnerOf(self), name.c_str());
}

ScriptingObjectPtr Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                          ScriptingObjectPtr resultList)
{
    ScriptingComponentQuery query;
    query.gameObject = &OwnerOf(self);
    query.type = type;
    query.resultList = resultList;
    query.includeInactive = true;
    return ScriptingGetComponents(query);
}

// The send options are the receivers' concern only; nothing reads them.
void Component_SendMessageUpwards(ScriptingObjectPtr self, MonoString* methodName, ScriptingObjectPtr value, int)
{
    const core::string name = EngineString(methodName);
    SendScriptMessageUpwards(OwnerOf(self), name.c_str(), value);
}

void Component_SendMessage(ScriptingObjectPtr self, MonoString* methodName, ScriptingObjectPtr value, int)
{
    const core::string name = EngineString(methodName);
    SendScriptMessage(OwnerOf(self), name.c_str(), value);
}

void Component_BroadcastMessage(ScriptingObjectPtr self, MonoString* methodName, ScriptingObjectPtr value, int)
{
    const core::string name = EngineString(methodName);
    BroadcastScriptMessage(OwnerOf(self), name.c_str(), value);
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Component::get_transform", Component_get_transform),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Component::get_gameObject", Component_get_gameObject),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Component::GetComponentFastPath", Component_GetComponentFastPath),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Component::GetComponent", Component_GetComponent),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Component::GetComponentsForListInternal",
                            Component_GetComponentsForListInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Component::SendMessageUpwards", Component_SendMessageUpwards),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Component::SendMessage", Component_SendMessage),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Component::BroadcastMessage", Component_BroadcastMessage),
};
} // namespace

void RegisterComponentBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
