#include "Runtime/Mono/ScriptMessages.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DelayedDestroy.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMethodLookupCache.h"
#include "Runtime/Mono/ScriptingExceptions.h"

namespace
{
// Calls of both clocks, in the fixed steps and the frames.
constexpr std::int32_t kInvokePasses = DelayedCallManager::kRunInFixedStep | DelayedCallManager::kRunInFrame;
constexpr float kMinimumRepeatRate = 0.00001f;
// Awake, CheckConsistency or OnValidate is running.
constexpr std::uint32_t kDisallowedDuringAwake = 4;

DelayedCallManager* DelayedCalls()
{
    return GetManagerOfTypeFromContext<DelayedCallManager>(kDelayedCallManagerIndex);
}

GameObject* FindGameObject(InstanceID id)
{
    Object* object = id != 0 ? InstanceIDToObject(id, false) : nullptr;
    return object != nullptr && object->IsDerivedFrom<GameObject>() ? static_cast<GameObject*>(object) : nullptr;
}

// The instance IDs of the game objects of the children, taken before any script runs.
void CollectChildIDs(GameObject& go, dynamic_array<InstanceID>& out)
{
    const Transform* transform = go.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (std::size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
            out.push_back(child->GetInstanceID());
    }
}

int InvokeDelayedCallback(Object* object, void* userData)
{
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallMethodByName(static_cast<core::string*>(userData)->c_str());
    return 1;
}

void FreeInvokeMethodName(void* userData)
{
    MOXEL_DELETE(static_cast<core::string*>(userData), kMemScriptManager);
}

bool InvokeMethodNameEquals(void* userData, void* matchData)
{
    return std::strcmp(static_cast<core::string*>(userData)->c_str(), static_cast<const char*>(matchData)) == 0;
}

void DisableBehaviours(GameObject& go)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom<Behaviour>())
            component->SetEnabled(false);
    }
}
} // namespace

bool SendScriptMessage(GameObject& go, const char* name, ScriptingObjectPtr argument)
{
    if (!go.IsActiveInHierarchy())
        return false;
    if ((GetDisallowFlags() & kDisallowedDuringAwake) != 0)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    const InstanceID id = go.GetInstanceID();
    bool called = false;
    // The count is read again after every call: a method may add or remove components.
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom<MonoBehaviour>())
            continue;
        auto* behaviour = static_cast<MonoBehaviour*>(component);
        if (behaviour->GetInstance() == nullptr)
            continue;
        const ScriptingMethodHandle method = FindMethodCached(behaviour->GetClass(), name);
        if (method.IsNull())
            continue;
        behaviour->InvokeMethodOrCoroutineChecked(method, argument);
        if (FindGameObject(id) != &go)
            return true;
        called = true;
    }
    return called;
}

bool SendScriptMessageUpwards(GameObject& go, const char* name, ScriptingObjectPtr argument)
{
    bool called = false;
    for (InstanceID id = go.GetInstanceID(); GameObject* current = FindGameObject(id);)
    {
        called |= SendScriptMessage(*current, name, argument);
        current = FindGameObject(id);
        GameObject* parent = current != nullptr ? current->GetParentGameObject() : nullptr;
        id = parent != nullptr ? parent->GetInstanceID() : 0;
    }
    return called;
}

bool BroadcastScriptMessage(GameObject& go, const char* name, ScriptingObjectPtr argument)
{
    const InstanceID id = go.GetInstanceID();
    bool called = SendScriptMessage(go, name, argument);
    if (FindGameObject(id) != &go)
        return called;
    dynamic_array<InstanceID> children(kMemTempAlloc);
    CollectChildIDs(go, children);
    for (InstanceID childID : children)
    {
        if (GameObject* child = FindGameObject(childID))
            called |= BroadcastScriptMessage(*child, name, argument);
    }
    return called;
}

void ScheduleInvoke(MonoBehaviour& behaviour, const char* name, float time, float repeatRate)
{
    // A NaN rate is neither.
    if (!(repeatRate > kMinimumRepeatRate) && repeatRate != 0.0f)
        RaiseMoxelException("Invoke repeat rate has to be larger than 0.00001F)");
    DelayedCallManager* calls = DelayedCalls();
    if (calls == nullptr)
        return;
    auto* queued = MOXEL_NEW(core::string, kMemScriptManager, name, kMemScriptManager);
    if (queued == nullptr)
        return;
    calls->CallDelayed(&InvokeDelayedCallback, behaviour.GetInstanceID(), queued, &FreeInvokeMethodName,
                       kInvokePasses, time, repeatRate);
}

void CancelInvokeByName(MonoBehaviour& behaviour, const char* name)
{
    if (DelayedCallManager* calls = DelayedCalls())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeDelayedCallback, &InvokeMethodNameEquals,
                                 const_cast<char*>(name));
}

void CancelAllInvokes(MonoBehaviour& behaviour)
{
    if (DelayedCallManager* calls = DelayedCalls())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

bool IsInvokingByName(const MonoBehaviour& behaviour, const char* name)
{
    const DelayedCallManager* calls = DelayedCalls();
    return calls != nullptr && calls->HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback,
                                                     &InvokeMethodNameEquals, const_cast<char*>(name));
}

bool IsInvokingAny(const MonoBehaviour& behaviour)
{
    const DelayedCallManager* calls = DelayedCalls();
    return calls != nullptr && calls->HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr,
                                                     nullptr);
}

void ScriptDestroyObject(InstanceID id, float delay)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = id != 0 ? InstanceIDToObject(id, true) : nullptr;
    if (object == nullptr)
        return;
    if (delay <= 0.0f)
    {
        // Switched off now, so that they see no more updates before the destruction.
        if (object->IsDerivedFrom<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom<GameObject>())
        {
            auto& go = *static_cast<GameObject*>(object);
            DisableBehaviours(go);
            dynamic_array<InstanceID> children(kMemTempAlloc);
            CollectChildIDs(go, children);
            for (InstanceID childID : children)
            {
                if (GameObject* child = FindGameObject(childID))
                    DisableBehaviours(*child);
            }
        }
        object = InstanceIDToObject(id, false);
    }
    if (object == nullptr || !CheckDestroyAllowed(object))
        return;
    DestroyObjectDelayed(object, delay);
}

void ScriptDestroyObjectImmediate(Object* object)
{
    if (object != nullptr && CheckDestroyAllowed(object))
        DestroyObjectChecked(object, false);
}

void ScriptUnloadAsset(Object* object)
{
    if (object == nullptr)
        return;
    const InstanceID id = object->GetInstanceID();
    // An object made at run time has no file to be loaded from again.
    if (!object->IsPersistent())
    {
        ErrorStringObject("UnloadAsset can only be used on assets;", id);
        return;
    }
    const bool isBehaviour = object->IsDerivedFrom<MonoBehaviour>();
    if (object->IsDerivedFrom<GameObject>() || object->IsDerivedFrom<AssetBundle>() ||
        (object->IsDerivedFrom<Component>() &&
         !(isBehaviour && static_cast<MonoBehaviour*>(object)->IsScriptableObjectKind())))
    {
        ErrorStringObject("UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                          "Components or AssetBundles",
                          id);
        return;
    }
    if (isBehaviour)
    {
        static_cast<MonoBehaviour*>(object)->CallOnDisableForUnload();
        // OnDisable may have destroyed it.
        object = InstanceIDToObject(id, false);
        if (object == nullptr)
            return;
    }
    // The file mapping stays, so that a later reference loads the asset again.
    DeleteObjectLocked(object);
}
