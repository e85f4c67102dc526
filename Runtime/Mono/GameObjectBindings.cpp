#include "Runtime/Mono/GameObjectBindings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PrimitiveObjects.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingComponentLookup.h"
#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingTagNames.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/SceneManager/RuntimeScene.h"
#include "Runtime/Utilities/ComponentArgumentChecks.h"

namespace
{
core::string EngineString(MonoString* string)
{
    core::string text(kMemString);
    ScriptingStringToEngineString(text, string);
    return text;
}

GameObject& Self(ScriptingObjectPtr self)
{
    return ScriptingSelf<GameObject>(self);
}

ScriptingObjectPtr GameObject_CreatePrimitive(int kind)
{
    if (kind < kPrimitiveSphere || kind > kPrimitiveQuad)
        return nullptr;
    return ScriptingWrapperForObject(CreatePrimitive(static_cast<PrimitiveType>(kind)));
}

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return FindOwnComponentOfSystemType(Self(self), type);
}

// The result goes to the caller's typed slot (a ref argument), through the collector's barrier.
void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr* result)
{
    RaiseNullReferenceIfNull(result);
    GameObject* go = ScriptingOptionalObject<GameObject>(self);
    if (go == nullptr)
    {
        StoreScriptingObjectSlot(result, nullptr);
        RaiseNullReferenceForSelf();
    }
    StoreScriptingObjectSlot(result, FindOwnComponentOfSystemType(*go, type));
}

ScriptingObjectPtr GameObject_GetComponentByName(ScriptingObjectPtr self, MonoString* typeName)
{
    const core::string name = EngineString(typeName);
    return FindComponentByTypeName(Self(self), name.c_str());
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                     ScriptingBool includeInactive)
{
    ScriptingComponentQuery query;
    query.gameObject = &Self(self);
    query.type = type;
    query.single = true;
    query.recursive = true;
    query.includeInactive = includeInactive != 0;
    return ScriptingGetComponents(query);
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    ScriptingComponentQuery query;
    query.gameObject = &Self(self);
    query.type = type;
    query.single = true;
    query.recursive = true;
    query.direction = 1;
    return ScriptingGetComponents(query);
}

ScriptingObjectPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                    ScriptingBool typedResult, ScriptingBool recursive,
                                                    ScriptingBool includeInactive, ScriptingBool reverse,
                                                    ScriptingObjectPtr resultList)
{
    ScriptingComponentQuery query;
    query.gameObject = &Self(self);
    query.type = type;
    query.typedResult = typedResult != 0;
    query.recursive = recursive != 0;
    query.includeInactive = includeInactive != 0;
    query.direction = reverse != 0 ? 1 : 0;
    query.resultList = resultList;
    return ScriptingGetComponents(query);
}

ScriptingObjectPtr GameObject_AddComponentInternal(ScriptingObjectPtr self, MonoString* className)
{
    const core::string name = EngineString(className);
    return ScriptingWrapperForObject(AddComponentByName(&Self(self), name.c_str()));
}

ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    GameObject& go = Self(self);
    return ScriptingWrapperForObject(AddComponentWithType(&go, ScriptingClassFromSystemType(type)));
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    return ScriptingWrapperForObject(Self(self).GetComponentPtrAtIndex(0));
}

int GameObject_get_layer(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetLayer());
}

void GameObject_set_layer(ScriptingObjectPtr self, int layer)
{
    Self(self).SetLayer(layer);
}

bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return Self(self).IsActiveInHierarchy();
}

void GameObject_SetActive(ScriptingObjectPtr self, ScriptingBool active)
{
    Self(self).SetActive(active != 0);
}

bool GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    return Self(self).IsActive();
}

void GameObject_SetActiveRecursively(ScriptingObjectPtr self, ScriptingBool active)
{
    Self(self).SetActiveRecursively(active != 0);
}

bool GameObject_get_isStatic(ScriptingObjectPtr self)
{
    return Self(self).GetIsStatic();
}

void GameObject_set_isStatic(ScriptingObjectPtr self, ScriptingBool isStatic)
{
    Self(self).SetIsStatic(isStatic != 0);
}

bool GameObject_get_isStaticBatchable(ScriptingObjectPtr self)
{
    return Self(self).IsStaticBatchable();
}

MonoString* GameObject_get_tag(ScriptingObjectPtr self)
{
    GameObject& go = Self(self);
    TagManager* tags = GetTagManagerPtr();
    const core::string* name = tags != nullptr ? &tags->TagToName(go.GetTag()) : nullptr;
    if (name == nullptr || name->empty())
        RaiseMoxelException("GameObject has undefined tag!");
    return EngineStringToScriptingStringLen(name->c_str(), static_cast<std::uint32_t>(name->size()));
}

// The name is resolved before the receiver is looked at: a bad name is only logged, even on a
// destroyed game object.
void GameObject_set_tag(ScriptingObjectPtr self, MonoString* tagName)
{
    const int tag = TagNameToTagLogged(tagName, ScriptingOptionalObject<GameObject>(self));
    if (tag != -1)
        Self(self).SetTag(tag);
}

bool GameObject_CompareTag(ScriptingObjectPtr self, MonoString* tagName)
{
    const int tag = TagNameToTagLogged(tagName, ScriptingOptionalObject<GameObject>(self));
    return tag != -1 && Self(self).GetTag() == tag;
}

ScriptingObjectPtr GameObject_FindGameObjectWithTag(MonoString* tagName)
{
    return ScriptingWrapperForObject(FindGameObjectWithTag(TagNameToTagChecked(tagName)));
}

ScriptingArrayPtr GameObject_FindGameObjectsWithTag(MonoString* tagName)
{
    const int tag = TagNameToTagChecked(tagName);
    dynamic_array<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTag(tag, found);
    dynamic_array<ScriptingObjectPtr> wrappers(kMemTempAlloc);
    wrappers.reserve(found.size());
    for (GameObject* go : found)
        wrappers.push_back(ScriptingWrapperForObject(go));
    return CreateScriptingObjectArray(wrappers.data(), static_cast<int>(wrappers.size()),
                                      GetScriptingClassForTypeOrBase(TypeOf<GameObject>()));
}

// The send options are the receivers' concern only; nothing reads them.
void GameObject_SendMessageUpwards(ScriptingObjectPtr self, MonoString* methodName, ScriptingObjectPtr value, int)
{
    const core::string name = EngineString(methodName);
    SendScriptMessageUpwards(Self(self), name.c_str(), value);
}

void GameObject_SendMessage(ScriptingObjectPtr self, MonoString* methodName, ScriptingObjectPtr value, int)
{
    const core::string name = EngineString(methodName);
    SendScriptMessage(Self(self), name.c_str(), value);
}

void GameObject_BroadcastMessage(ScriptingObjectPtr self, MonoString* methodName, ScriptingObjectPtr value, int)
{
    const core::string name = EngineString(methodName);
    BroadcastScriptMessage(Self(self), name.c_str(), value);
}

// The managed object under construction becomes the new game object's wrapper. Without it there
// is nothing to bind, and no game object is made.
void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, MonoString* name)
{
    RaiseNullReferenceIfNull(self);
    const core::string text = EngineString(name);
    GameObject* go = CreateGameObjectWithTransform(name != nullptr ? text.c_str() : nullptr);
    if (go != nullptr)
        CreateScriptingWrapperForObject(self, go);
}

ScriptingObjectPtr GameObject_Find(MonoString* path)
{
    const core::string text = EngineString(path);
    Transform* found = FindActiveTransformByPath(text.c_str());
    return found != nullptr ? ScriptingWrapperForObject(found->GetGameObjectPtr()) : nullptr;
}

// The scene is the one whose root list holds the game object's topmost ancestor; 0 for none.
void GameObject_INTERNAL_get_scene(ScriptingObjectPtr self, int* sceneHandle)
{
    const Transform* transform = Self(self).QueryComponent<Transform>();
    const RuntimeScene* scene = transform != nullptr ? GetSceneOfTransform(*transform) : nullptr;
    *sceneHandle = scene != nullptr ? scene->GetHandle() : 0;
}

ScriptingObjectPtr Resources_FindObjectsOfTypeAll(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kSearchAllObjects);
}

void Resources_UnloadAsset(ScriptingObjectPtr asset)
{
    ScriptUnloadAsset(ScriptingOptionalObject<Object>(asset));
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::CreatePrimitive", GameObject_CreatePrimitive),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::GetComponent", GameObject_GetComponent),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::GetComponentFastPath", GameObject_GetComponentFastPath),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::GetComponentByName", GameObject_GetComponentByName),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::GetComponentInChildren", GameObject_GetComponentInChildren),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::GetComponentInParent", GameObject_GetComponentInParent),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::GetComponentsInternal", GameObject_GetComponentsInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::AddComponentInternal", GameObject_AddComponentInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::get_transform", GameObject_get_transform),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::get_layer", GameObject_get_layer),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::set_layer", GameObject_set_layer),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::get_active", GameObject_get_activeInHierarchy),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::set_active", GameObject_SetActive),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::SetActive", GameObject_SetActive),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::get_activeSelf", GameObject_get_activeSelf),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::get_activeInHierarchy", GameObject_get_activeInHierarchy),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::SetActiveRecursively", GameObject_SetActiveRecursively),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::get_isStatic", GameObject_get_isStatic),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::set_isStatic", GameObject_set_isStatic),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::get_isStaticBatchable", GameObject_get_isStaticBatchable),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::get_tag", GameObject_get_tag),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::set_tag", GameObject_set_tag),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::CompareTag", GameObject_CompareTag),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::FindGameObjectWithTag", GameObject_FindGameObjectWithTag),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::FindGameObjectsWithTag", GameObject_FindGameObjectsWithTag),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::SendMessageUpwards", GameObject_SendMessageUpwards),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::SendMessage", GameObject_SendMessage),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::BroadcastMessage", GameObject_BroadcastMessage),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::Internal_AddComponentWithType",
                            GameObject_Internal_AddComponentWithType),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::Internal_CreateGameObject", GameObject_Internal_CreateGameObject),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::Find", GameObject_Find),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GameObject::INTERNAL_get_scene", GameObject_INTERNAL_get_scene),
};

const ScriptingInternalCall kResourcesCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Resources::FindObjectsOfTypeAll", Resources_FindObjectsOfTypeAll),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Resources::UnloadAsset", Resources_UnloadAsset),
};
} // namespace

void RegisterGameObjectBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
    RegisterScriptingInternalCalls(kResourcesCalls);
}
