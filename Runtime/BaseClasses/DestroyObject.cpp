#include "Runtime/BaseClasses/DestroyObject.h"

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ComponentRequirements.h"
#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TransformSlotOperations.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kTransformClassID = 4;
constexpr ClassID kAssetBundleClassID = 142;
constexpr int kHideFlagsDontAllowDestruction = 64;
constexpr std::uint32_t kChildrenBeingActivatedMask =
    GameObject::kActivatingChildren | GameObject::kDeactivatingChildren;

constexpr const char kDestroyingMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
    "OnDestroy.";
constexpr const char kGameObjectBeingActivated[] =
    "Cannot destroy GameObject while it is being activated or deactivated.";

bool IsAlive(InstanceID id, const Object* object)
{
    const InstanceIdMap* map = GetInstanceIdMap();
    if (id == 0 || map == nullptr)
        return false;
    InstanceIdMap::iterator found = map->Find(id);
    return found != map->end() && found->value == object;
}

GameObject* FindLiveGameObject(InstanceID id)
{
    const InstanceIdMap* map = GetInstanceIdMap();
    if (id == 0 || map == nullptr)
        return nullptr;
    InstanceIdMap::iterator found = map->Find(id);
    if (found == map->end() || !found->value->IsDerivedFrom(TypeOf<GameObject>()))
        return nullptr;
    return static_cast<GameObject*>(found->value);
}

bool IsBeingActivated(const GameObject& go)
{
    return (go.GetActivationState() & GameObject::kActivationInProgressMask) != 0;
}

Component* TransformOf(const GameObject& go)
{
    const TransformTreeLinks* links = GetTransformTreeLinks();
    return links != nullptr ? go.FindComponentOfType(links->transformType) : nullptr;
}

std::size_t ChildCount(const GameObject& go)
{
    Component* transform = TransformOf(go);
    return transform != nullptr ? GetTransformTreeLinks()->getChildCount(*transform) : 0;
}

GameObject* ChildAt(const GameObject& go, std::size_t index)
{
    return GetTransformTreeLinks()->getChildGameObject(*TransformOf(go), index);
}

// The first game object of the subtree (the top included) that is being activated or deactivated.
// Walked with a stack of its own, so deep trees cannot exhaust the call stack.
GameObject* FindGameObjectBeingActivated(GameObject& top)
{
    dynamic_array<GameObject*> pending(kMemTempAlloc);
    if (!pending.push_back(&top))
        return &top;
    while (!pending.empty())
    {
        GameObject* go = pending.back();
        pending.pop_back();
        if (IsBeingActivated(*go))
            return go;
        for (std::size_t i = ChildCount(*go); i-- > 0;)
        {
            GameObject* child = ChildAt(*go, i);
            if (child != nullptr && !pending.push_back(child))
                return &top;
        }
    }
    return nullptr;
}

// The subtree's game objects children first (post-order, children in child order). False when
// the list could not grow.
bool CollectChildrenFirst(GameObject& top, dynamic_array<GameObject*>& order)
{
    struct Frame
    {
        GameObject* go;
        std::size_t nextChild;
    };
    dynamic_array<Frame> frames(kMemTempAlloc);
    if (!frames.push_back(Frame{&top, 0}))
        return false;
    while (!frames.empty())
    {
        Frame& frame = frames.back();
        if (frame.nextChild < ChildCount(*frame.go))
        {
            GameObject* child = ChildAt(*frame.go, frame.nextChild++);
            if (child != nullptr && !frames.push_back(Frame{child, 0}))
                return false;
            continue;
        }
        GameObject* done = frame.go;
        frames.pop_back();
        if (!order.push_back(done))
            return false;
    }
    return true;
}

// A game object under a parent must leave it before it is freed; only the transform class can
// take it out. False, with an error, when it cannot.
bool CanLeaveParent(const GameObject& go)
{
    if (go.GetParentGameObject() == nullptr)
        return true;
    const TransformSlotOperations* operations = GetTransformSlotOperations();
    if (operations != nullptr && operations->detachForDestruction != nullptr)
        return true;
    ErrorStringObject("Cannot destroy a GameObject that has a parent: no transform operation to detach it is "
                      "installed.",
                      go.GetInstanceID());
    return false;
}

void DetachFromParent(GameObject& go)
{
    const TransformSlotOperations* operations = GetTransformSlotOperations();
    Component* transform = TransformOf(go);
    if (transform != nullptr && operations != nullptr && operations->detachForDestruction != nullptr)
        operations->detachForDestruction(*transform);
}

bool ListsClass(const ComponentTypeList& list, const TypeInfo* type)
{
    for (const TypeInfo* entry : list)
    {
        if (entry == type)
            return true;
    }
    return false;
}

void AppendDependent(core::string& dependents, const char* name, const char* suffix)
{
    if (!dependents.empty())
        dependents.append(", ");
    dependents.append(name);
    dependents.append(suffix);
}

// Whether a component other than the one being removed and the dependent at entry skip satisfies
// the managed class.
bool OtherComponentSatisfies(const GameObject& go, const Component& removed, std::size_t skip,
                             ScriptingClassPtr required)
{
    const dynamic_array<ComponentPair>& list = go.GetComponentContainer();
    for (std::size_t j = 0; j < list.size(); ++j)
    {
        const Component* other = list[j].component;
        if (j == skip || other == nullptr || other == &removed)
            continue;
        if (ComponentIsOfClass(*other, required))
            return true;
    }
    return false;
}

void DestroyComponentChecked(Component& component, bool skipDependencyCheck)
{
    if (IsScriptBehaviour(component) && IsScriptBehaviourDestroyNotified(component))
    {
        ErrorString(kDestroyingMultipleTimes);
        return;
    }
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr)
    {
        DestroyComponentWithoutRules(component);
        return;
    }
    if ((GetDisallowFlags() & kDisallowImmediateDestruction) != 0)
    {
        ErrorStringObject(
            "Destroying components immediately is not permitted during physics trigger/contact, "
            "animation event callbacks or OnValidate. You must use Destroy instead.",
            component.GetInstanceID());
        return;
    }
    if (go->IsDestroying())
    {
        ErrorString(kDestroyingMultipleTimes);
        return;
    }
    if (IsBeingActivated(*go))
    {
        ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                          go->GetInstanceID());
        return;
    }
    if (!skipDependencyCheck)
    {
        core::string error(kMemString);
        if (!CanRemoveComponent(component, &error))
        {
            ErrorStringObject(error.c_str(), component.GetInstanceID());
            return;
        }
    }
    if (component.IsDerivedFrom(GetCoreClassType(kTransformClassID)))
    {
        const char* className = component.GetTypeInfo()->name;
        ErrorStringObject(
            FormatString("Can't destroy %s component of '%s'. If you want to destroy the game object, "
                         "please call 'Destroy' on the game object instead. Destroying the %s "
                         "component is not allowed.",
                         className, go->GetName(), className)
                .c_str(),
            component.GetInstanceID());
        return;
    }
    DestroyComponentWithoutRules(component);
}

void DestroyGameObjectChecked(GameObject& go)
{
    if ((GetDisallowFlags() & kDisallowImmediateDestruction) != 0)
    {
        ErrorStringObject(
            "Destroying GameObjects immediately is not permitted during physics trigger/contact, "
            "animation event callbacks or OnValidate. You must use Destroy instead.",
            go.GetInstanceID());
        return;
    }
    if (go.IsDestroying())
    {
        ErrorString(kDestroyingMultipleTimes);
        return;
    }
    if (IsBeingActivated(go))
    {
        ErrorStringObject(kGameObjectBeingActivated, go.GetInstanceID());
        return;
    }
    GameObject* parent = go.GetParentGameObject();
    if (parent != nullptr && (parent->GetActivationState() & kChildrenBeingActivatedMask) != 0)
    {
        ErrorStringObject("Cannot destroy GameObject while it's parent is being activated or deactivated.",
                          go.GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(go);
}
} // namespace

bool CheckDestroyAllowed(Object* object)
{
    if (object == nullptr || (object->GetHideFlags() & kHideFlagsDontAllowDestruction) == 0)
        return true;
    ErrorStringObject(
        FormatString("Destroying object \"%s\" is not allowed at this time.", object->GetName()).c_str(),
        object->GetInstanceID());
    return false;
}

void DestroyObjectChecked(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom(TypeOf<Component>()))
    {
        DestroyComponentChecked(*static_cast<Component*>(object), skipDependencyCheck);
        return;
    }
    if (object->IsDerivedFrom(TypeOf<GameObject>()))
    {
        DestroyGameObjectChecked(*static_cast<GameObject*>(object));
        return;
    }
    if (object->IsDerivedFrom(GetCoreClassType(kAssetBundleClassID)))
    {
        ErrorStringObject(
            "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy "
            "an AssetBundle.",
            object->GetInstanceID());
        return;
    }
    DeleteObject(object);
}

bool CanRemoveComponent(Component& component, core::string* error)
{
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr || go->GetComponentIndex(&component) < 0)
        return false;
    const TypeInfo* type = component.GetTypeInfo();
    if (type == GetCoreClassType(kTransformClassID))
    {
        if (error != nullptr)
            error->assign(
                FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game "
                             "object, please call 'Destroy' on the game object instead. Destroying the "
                             "transform component is not allowed.",
                             go->GetName()));
        return false;
    }

    ComponentScriptingBridge* bridge = GetComponentScriptingBridge();
    const bool removingScript = IsScriptBehaviour(component);
    ScriptingClassPtr removedClass = removingScript ? GetScriptBehaviourClass(component) : nullptr;
    core::string dependents(kMemString);
    bool hasDependent = false;
    int sameKind = 0;
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    const dynamic_array<ComponentPair>& list = go->GetComponentContainer();
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        Component* other = list[i].component;
        if (other == nullptr)
            continue;
        const TypeInfo* otherType = other->GetTypeInfo();
        if (ListsClass(FindRequiredComponents(otherType), type))
        {
            hasDependent = true;
            if (error != nullptr)
                AppendDependent(dependents, otherType->name, "");
        }
        const bool otherIsScript = IsScriptBehaviour(*other);
        ScriptingClassPtr otherClass = otherIsScript ? GetScriptBehaviourClass(*other) : nullptr;
        if (otherClass != nullptr && bridge != nullptr)
        {
            required.clear();
            if (bridge->GetRequiredComponents(otherClass, required))
            {
                for (ScriptingClassPtr klass : required)
                {
                    if (klass == nullptr || !ComponentIsOfClass(component, klass) ||
                        OtherComponentSatisfies(*go, component, i, klass))
                        continue;
                    hasDependent = true;
                    if (error != nullptr)
                    {
                        const char* name = bridge->GetClassName(otherClass);
                        AppendDependent(dependents, name != nullptr ? name : "", " (Script)");
                    }
                }
            }
        }
        if (removingScript ? (otherIsScript && otherClass == removedClass) : otherType == type)
            ++sameKind;
    }

    if (!hasDependent || sameKind > 1)
    {
        if (error != nullptr)
            error->clear();
        return true;
    }
    if (error != nullptr)
    {
        core::string name(kMemString);
        if (removingScript)
        {
            if (bridge != nullptr)
                name = bridge->GetBehaviourScriptClassName(component);
            name.append(" (Script)");
        }
        else
            name.assign(type->name);
        error->assign(
            FormatString("Can't remove %s because %s depends on it", name.c_str(), dependents.c_str()));
    }
    return false;
}

void DestroyComponentWithoutRules(Component& component)
{
    const InstanceID id = component.GetInstanceID();
    GameObject* go = component.GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy())
    {
        component.Deactivate(1);
        if (!IsAlive(id, &component))
            return;
    }
    component.WillDestroyComponent();
    if (!IsAlive(id, &component))
        return;
    go = component.GetGameObjectPtr();
    if (go != nullptr)
    {
        const int index = go->GetComponentIndex(&component);
        if (index < 0)
            ErrorString("Component Removing internal failure");
        else
            go->RemoveComponentAtIndex(index);
        // The remaining components heard of the removal and may have destroyed it.
        if (!IsAlive(id, &component))
            return;
    }
    DeleteObject(&component);
}

void DestroyGameObjectHierarchy(GameObject& go)
{
    if (!CanLeaveParent(go))
        return;
    const InstanceID id = go.GetInstanceID();
    go.Deactivate(2);
    // The disable callbacks run script code, which may have deleted the game object.
    if (!IsAlive(id, &go))
        return;
    if (IsBeingActivated(go))
    {
        ErrorStringObject(kGameObjectBeingActivated, id);
        return;
    }
    // A descendant kept back while its ancestors were freed would point at freed game objects:
    // while any part of the subtree is being activated, nothing of it is destroyed.
    if (GameObject* busy = FindGameObjectBeingActivated(go))
    {
        ErrorStringObject(kGameObjectBeingActivated, busy->GetInstanceID());
        return;
    }
    std::uint64_t count = 0;
    PrepareHierarchyForDestroy(go, count);
    if (!IsAlive(id, &go))
        return;
    DetachFromParent(go);
    if (count == 0)
        return;
    BatchDelete batch(count);
    DeleteHierarchyObjects(go, batch);
    batch.Commit();
}

void PrepareHierarchyForDestroy(GameObject& go, std::uint64_t& objectCount)
{
    // Pre-order, children in child order. Game objects are held by instance ID: the destroy
    // callbacks run script code that may delete any of them.
    dynamic_array<InstanceID> pending(kMemTempAlloc);
    GameObject* current = &go;
    for (;;)
    {
        current->WillDestroyGameObject();
        objectCount += static_cast<std::uint64_t>(current->GetComponentCount()) + 1;
        const InstanceID currentID = current->GetInstanceID();
        if (IsAlive(currentID, current))
        {
            for (std::size_t i = ChildCount(*current); i-- > 0;)
            {
                GameObject* child = ChildAt(*current, i);
                if (child != nullptr && !pending.push_back(child->GetInstanceID()))
                {
                    ErrorStringObject("Destroying a GameObject: out of memory.", go.GetInstanceID());
                    return;
                }
            }
        }
        current = nullptr;
        while (current == nullptr && !pending.empty())
        {
            GameObject* child = FindLiveGameObject(pending.back());
            pending.pop_back();
            if (child == nullptr)
                continue;
            if (IsBeingActivated(*child))
            {
                ErrorStringObject(kGameObjectBeingActivated, child->GetInstanceID());
                continue;
            }
            current = child;
        }
        if (current == nullptr)
            return;
    }
}

void DeleteHierarchyObjects(GameObject& go, BatchDelete& batch)
{
    if (GameObject* busy = FindGameObjectBeingActivated(go))
    {
        ErrorStringObject(kGameObjectBeingActivated, busy->GetInstanceID());
        return;
    }
    dynamic_array<GameObject*> order(kMemTempAlloc);
    if (!CollectChildrenFirst(go, order))
    {
        ErrorStringObject("Destroying a GameObject: out of memory.", go.GetInstanceID());
        return;
    }
    for (GameObject* member : order)
    {
        for (const ComponentPair& pair : member->GetComponentContainer())
            batch.Add(pair.component);
        batch.Add(member);
    }
}

void DeleteGameObjectHierarchyUnlocked(GameObject& go)
{
    if (!CanLeaveParent(go))
        return;
    DetachFromParent(go);
    dynamic_array<GameObject*> order(kMemTempAlloc);
    if (!CollectChildrenFirst(go, order))
    {
        ErrorStringObject("Destroying a GameObject: out of memory.", go.GetInstanceID());
        return;
    }
    InstanceIdMap::AutoLock lock;
    for (GameObject* member : order)
        DeleteGameObjectUnlocked(*member);
}
