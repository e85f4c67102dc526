#include "Runtime/BaseClasses/GameObjectUtility.h"

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kCameraClassID = 20;

GameObject* MakeRegisteredGameObject(int hideFlags, bool setHideFlags)
{
    Object* made = ProduceClassObject<GameObject>(kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
    {
        ErrorString("A game object could not be created: out of memory");
        return nullptr;
    }
    Object::AllocateAndRegisterInstanceID(made);
    GameObject* go = static_cast<GameObject*>(made);
    if (setHideFlags)
        go->SetHideFlags(hideFlags);
    return go;
}

void FinishCreation(GameObject& go, const core::string& name, bool activate)
{
    go.Reset();
    go.SetName(name.c_str());
    go.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (activate)
        go.Activate();
}

const ActiveGameObjectNode* TaggedListHead()
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    return lists != nullptr ? &lists->tagged : nullptr;
}

// The game object's transform: its first component derived from the installed transform class.
Component* TransformOf(const GameObject& go)
{
    const TransformTreeLinks* links = GetTransformTreeLinks();
    return links != nullptr ? go.FindComponentOfType(links->transformType) : nullptr;
}

GameObject* GameObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->IsDerivedFrom(TypeOf<GameObject>()))
        return static_cast<GameObject*>(object);
    if (object->IsDerivedFrom(TypeOf<Component>()))
        return static_cast<Component*>(object)->GetGameObjectPtr();
    return nullptr;
}
} // namespace

GameObject* CreateGameObjectV(const core::string& name, const char* firstComponent, va_list names)
{
    GameObject* go = MakeRegisteredGameObject(0, false);
    if (go == nullptr)
        return nullptr;
    FinishCreation(*go, name, true);
    AddComponentsV(*go, firstComponent, names);
    return go;
}

GameObject* CreateGameObject(const core::string& name, const char* firstComponent, ...)
{
    va_list names;
    va_start(names, firstComponent);
    GameObject* go = CreateGameObjectV(name, firstComponent, names);
    va_end(names);
    return go;
}

GameObject* CreateGameObjectWithHideFlags(const core::string& name, bool activate, int hideFlags,
                                          const char* firstComponent, ...)
{
    GameObject* go = MakeRegisteredGameObject(hideFlags, true);
    if (go == nullptr)
        return nullptr;
    FinishCreation(*go, name, activate);
    va_list names;
    va_start(names, firstComponent);
    AddComponentsV(*go, firstComponent, names);
    va_end(names);
    return go;
}

void FinishGameObjectCreation(GameObject& go, const core::string& name)
{
    FinishCreation(go, name, true);
}

void FinishGameObjectCreationInactive(GameObject& go, const core::string& name)
{
    FinishCreation(go, name, false);
}

GameObject* FindGameObjectWithTag(int tag)
{
    const ActiveGameObjectNode* head = TaggedListHead();
    if (head == nullptr)
        return nullptr;
    for (const ActiveGameObjectNode* node = head->next; node != head; node = node->next)
    {
        if (node->owner->GetTag() == tag)
            return node->owner;
    }
    return nullptr;
}

void FindGameObjectsWithTag(int tag, dynamic_array<GameObject*>& out)
{
    const ActiveGameObjectNode* head = TaggedListHead();
    if (head == nullptr)
        return;
    for (const ActiveGameObjectNode* node = head->next; node != head; node = node->next)
    {
        if (node->owner->GetTag() == tag)
            out.push_back(node->owner);
    }
}

Component* FindMainCamera()
{
    const ActiveGameObjectNode* head = TaggedListHead();
    const TypeInfo* cameraType = FindTypeByClassID(kCameraClassID);
    if (head == nullptr || cameraType == nullptr)
        return nullptr;
    // Collected first: asking a component for its state must not meet a list that changes under it.
    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    for (const ActiveGameObjectNode* node = head->next; node != head; node = node->next)
    {
        if (node->owner->GetTag() == kMainCameraTag)
            tagged.push_back(node->owner);
    }
    for (GameObject* go : tagged)
    {
        Component* camera = go->FindComponentOfType(cameraType);
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

void SendMessageToEveryone(const MessageIdentifier& message, MessageData data)
{
    dynamic_array<std::int32_t> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(TypeOf<GameObject>(), ids, false);
    for (std::int32_t id : ids)
    {
        // Only the map: a broadcast never loads anything.
        InstanceIdMap* map = GetInstanceIdMap();
        if (map == nullptr)
            return;
        InstanceIdMap::iterator found = map->Find(id);
        if (found == map->end() || found->value == nullptr)
            continue;
        GameObject* go = static_cast<GameObject*>(found->value);
        if (go->IsActiveInHierarchy())
            go->SendMessageAny(message, data);
    }
}

Component* GameObject::FindComponentWithScript(const TypeInfo* type, Object* script) const
{
    const TypeInfo* behaviourType = GetScriptBehaviourType();
    if (type != behaviourType || behaviourType == nullptr)
        return FindComponentOfType(type);
    ComponentScriptingBridge* bridge = GetComponentScriptingBridge();
    if (script == nullptr || bridge == nullptr)
        return nullptr;
    ScriptingClassPtr scriptClass = bridge->GetScriptClass(*script);
    if (scriptClass == nullptr)
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        Component* component = pair.component;
        if (component == nullptr || !IsScriptBehaviour(*component))
            continue;
        ScriptingClassPtr klass = bridge->GetBehaviourClass(*component);
        if (klass != nullptr && bridge->IsSubclassOf(klass, scriptClass))
            return component;
    }
    return nullptr;
}

Component* GetTransformOfObject(Object* object)
{
    GameObject* go = GameObjectOf(object);
    return go != nullptr ? TransformOf(*go) : nullptr;
}

void CollectHierarchyObjects(GameObject& go, int excludedHideFlags, dynamic_array<Object*>& out)
{
    if ((go.GetHideFlags() & excludedHideFlags) != 0)
        return;
    out.push_back(&go);
    for (const ComponentPair& pair : go.GetComponentContainer())
    {
        if (pair.component != nullptr && (pair.component->GetHideFlags() & excludedHideFlags) == 0)
            out.push_back(pair.component);
    }
    const TransformTreeLinks* links = GetTransformTreeLinks();
    Component* transform = TransformOf(go);
    if (transform == nullptr)
        return;
    for (std::size_t i = 0; i < links->getChildCount(*transform); ++i)
    {
        GameObject* child = links->getChildGameObject(*transform, i);
        if (child == nullptr)
            continue;
        Component* childTransform = TransformOf(*child);
        if (childTransform != nullptr && (childTransform->GetHideFlags() & excludedHideFlags) != 0)
            continue;
        CollectHierarchyObjects(*child, excludedHideFlags, out);
    }
}

core::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return core::string("null");
    core::string typeText;
    if (object->IsDerivedFrom(TypeOf<Component>()) && IsScriptBehaviour(*static_cast<Component*>(object)))
    {
        ComponentScriptingBridge* bridge = GetComponentScriptingBridge();
        ScriptingClassPtr klass =
            bridge != nullptr ? bridge->GetBehaviourClass(*static_cast<Component*>(object)) : nullptr;
        if (klass != nullptr)
        {
            const char* nameSpace = bridge->GetClassNamespace(klass);
            if (nameSpace != nullptr && nameSpace[0] != '\0')
            {
                typeText = nameSpace;
                typeText += ".";
            }
            typeText += bridge->GetClassName(klass);
        }
    }
    else
    {
        typeText = "MoxelEngine.";
        typeText += object->GetTypeInfo()->name;
    }
    core::string description(object->GetName());
    description += " (";
    description += typeText;
    description += ")";
    return description;
}

core::string GetHierarchyPath(Object* object)
{
    core::string path(kMemTempAlloc);
    GameObject* go = GameObjectOf(object);
    if (go == nullptr)
        return path;
    // Names are gathered leaf first and joined root first.
    dynamic_array<const char*> names(kMemTempAlloc);
    for (GameObject* current = go; current != nullptr; current = current->GetParentGameObject())
        names.push_back(current->GetName());
    for (std::size_t i = names.size(); i-- > 0;)
    {
        path += names[i];
        if (i != 0)
            path += "/";
    }
    return path;
}

core::string GetHierarchyPathDescription(Object* object)
{
    core::string path = GetHierarchyPath(object);
    core::string description(kMemTempAlloc);
    if (path.empty())
        return description;
    description = "Scene hierarchy path \"";
    description += path;
    description += "\"";
    return description;
}
