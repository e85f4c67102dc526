#include "Runtime/Mono/GameObjectBindings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptingObjectIdentity.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
core::string EngineString(MonoString* string)
{
    core::string text(kMemString);
    ScriptingStringToEngineString(text, string);
    return text;
}

// The send options are the receivers' concern only; nothing reads them.
void GameObject_SendMessage(ScriptingObjectPtr self, MonoString* methodName, ScriptingObjectPtr value, int)
{
    GameObject& go = ScriptingSelf<GameObject>(self);
    SendScriptMessage(go, EngineString(methodName).c_str(), value);
}

void GameObject_SendMessageUpwards(ScriptingObjectPtr self, MonoString* methodName, ScriptingObjectPtr value, int)
{
    GameObject& go = ScriptingSelf<GameObject>(self);
    SendScriptMessageUpwards(go, EngineString(methodName).c_str(), value);
}

void GameObject_BroadcastMessage(ScriptingObjectPtr self, MonoString* methodName, ScriptingObjectPtr value, int)
{
    GameObject& go = ScriptingSelf<GameObject>(self);
    BroadcastScriptMessage(go, EngineString(methodName).c_str(), value);
}

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    ScriptingComponentQuery query;
    query.gameObject = &ScriptingSelf<GameObject>(self);
    query.type = type;
    query.single = true;
    query.typedResult = true;
    return ScriptingGetComponents(query);
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                     bool includeInactive)
{
    ScriptingComponentQuery query;
    query.gameObject = &ScriptingSelf<GameObject>(self);
    query.type = type;
    query.single = true;
    query.recursive = true;
    query.includeInactive = includeInactive;
    return ScriptingGetComponents(query);
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    ScriptingComponentQuery query;
    query.gameObject = &ScriptingSelf<GameObject>(self);
    query.type = type;
    query.single = true;
    query.recursive = true;
    query.direction = 1;
    return ScriptingGetComponents(query);
}

ScriptingObjectPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                    bool typedResult, bool recursive, bool includeInactive,
                                                    bool reverse, ScriptingObjectPtr resultList)
{
    ScriptingComponentQuery query;
    query.gameObject = &ScriptingSelf<GameObject>(self);
    query.type = type;
    query.typedResult = typedResult;
    query.recursive = recursive;
    query.includeInactive = includeInactive;
    query.direction = reverse ? 1 : 0;
    query.resultList = resultList;
    return ScriptingGetComponents(query);
}

ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    return ScriptingWrapperForObject(ScriptingSelf<Component>(self).GetGameObjectPtr());
}

void Object_Destroy(ScriptingObjectPtr object, float delay)
{
    ScriptDestroyObject(ScriptingObjectToInstanceID(object), delay);
}

// The second flag (destroying assets) is not read.
void Object_DestroyImmediate(ScriptingObjectPtr object, bool)
{
    ScriptDestroyObjectImmediate(static_cast<Object*>(GetScriptingWrapperNativePointer(object)));
}

ScriptingObjectPtr Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kSearchSceneObjects);
}

ScriptingObjectPtr Object_FindObjectsOfTypeIncludingAssets(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kSearchIncludingAssets);
}

ScriptingObjectPtr Resources_FindObjectsOfTypeAll(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kSearchAllObjects);
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::SendMessage", GameObject_SendMessage),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::SendMessageUpwards", GameObject_SendMessageUpwards),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::BroadcastMessage", GameObject_BroadcastMessage),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::GetComponent", GameObject_GetComponent),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::GetComponentInChildren", GameObject_GetComponentInChildren),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::GetComponentInParent", GameObject_GetComponentInParent),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::GetComponentsInternal", GameObject_GetComponentsInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Component::get_gameObject", Component_get_gameObject),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::Destroy", Object_Destroy),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::DestroyImmediate", Object_DestroyImmediate),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::FindObjectsOfType", Object_FindObjectsOfType),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Object::FindObjectsOfTypeIncludingAssets",
                            Object_FindObjectsOfTypeIncludingAssets),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Resources::FindObjectsOfTypeAll", Resources_FindObjectsOfTypeAll),
};
} // namespace

void RegisterGameObjectBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
