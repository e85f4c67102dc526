#include "Runtime/Mono/ScriptingComponentQueries.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingListFields.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// What a component must be to match, chosen once per query.
struct ComponentMatch
{
    const TypeInfo* nativeType = nullptr;
    ScriptingClassPtr klass = nullptr;
    bool isInterface = false;

    bool Matches(const ComponentPair& pair) const
    {
        Component* component = pair.component;
        if (component == nullptr)
            return false;
        if (nativeType != nullptr)
            return pair.typeIndex - nativeType->typeIndex < nativeType->descendantCount;
        const bool isScript = component->IsDerivedFrom<MonoBehaviour>();
        ScriptingClassPtr own = isScript ? static_cast<MonoBehaviour*>(component)->GetClass()
                                         : (isInterface ? GetScriptingClassForTypeOrBase(component->GetTypeInfo())
                                                        : nullptr);
        if (own == nullptr)
            return false;
        if (own == klass)
            return true;
        return isInterface ? mono_class_is_subclass_of(own, klass, 1) != 0
                           : mono_class_is_subclass_of(own, klass, 0) != 0;
    }
};

// Visits the matching components of a walk; the visitor returns false to stop.
template <class Visitor>
bool VisitSelf(GameObject& go, const ComponentMatch& match, Visitor& visit)
{
    for (const ComponentPair& pair : go.GetComponentContainer())
    {
        if (match.Matches(pair) && !visit(pair.component))
            return false;
    }
    return true;
}

template <class Visitor>
bool VisitDescendants(GameObject& go, const ComponentMatch& match, bool includeInactive, Visitor& visit)
{
    if (!VisitSelf(go, match, visit))
        return false;
    const Transform* transform = go.QueryComponent<Transform>();
    if (transform == nullptr)
        return true;
    for (std::size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        GameObject* child = transform->GetChild(i)->GetGameObjectPtr();
        if (child == nullptr || (!includeInactive && !child->IsActive()))
            continue;
        if (!VisitDescendants(*child, match, includeInactive, visit))
            return false;
    }
    return true;
}

template <class Visitor>
void VisitAncestors(GameObject& go, const ComponentMatch& match, bool includeInactive, Visitor& visit)
{
    for (GameObject* current = &go; current != nullptr; current = current->GetParentGameObject())
    {
        if ((includeInactive || current->IsActiveInHierarchy()) && !VisitSelf(*current, match, visit))
            return;
    }
}

template <class Visitor>
void Walk(const ScriptingComponentQuery& query, const ComponentMatch& match, Visitor& visit)
{
    GameObject& go = *query.gameObject;
    if (!query.recursive)
        VisitSelf(go, match, visit);
    else if (query.direction == 1)
        VisitAncestors(go, match, query.includeInactive, visit);
    else
        VisitDescendants(go, match, query.includeInactive, visit);
}

ScriptingObjectPtr WrapperOf(Component* component)
{
    if (component->IsDerivedFrom<MonoBehaviour>())
        return static_cast<MonoBehaviour*>(component)->GetInstance();
    return ScriptingWrapperForObject(component);
}

void FillList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const dynamic_array<Component*>& found)
{
    CorlibListFields fields;
    if (!FindCorlibListFields(list, fields))
    {
        ErrorString("The result list is not a List<T>: the components were not written into it.");
        return;
    }
    const int count = static_cast<int>(found.size());
    MonoArray* items = nullptr;
    mono_field_get_value(list, fields.items, &items);
    if (items == nullptr || static_cast<int>(GetArrayLength(items)) < count)
    {
        items = NewScriptingArray(elementClass, sizeof(void*), static_cast<std::uint32_t>(count));
        if (items == nullptr)
            return;
        // Stored through the runtime, which applies the collector's write barrier.
        mono_field_set_value(list, fields.items, items);
    }
    for (int i = 0; i < count; ++i)
        SetScriptingArrayObjectElement(items, i, WrapperOf(found[static_cast<std::size_t>(i)]));
    SetCorlibListCountAndBumpVersion(list, fields, count);
}
} // namespace

ScriptingObjectPtr ScriptingGetComponents(const ScriptingComponentQuery& query)
{
    if (query.type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    ComponentMatch match;
    match.klass = ScriptingClassFromSystemType(query.type);
    match.nativeType = ScriptingClassToNativeType(match.klass);
    match.isInterface = match.nativeType == nullptr && match.klass != nullptr &&
                        mono_moxel_class_is_interface(match.klass) != 0;
    if (match.nativeType == nullptr && match.klass == nullptr)
        return nullptr;

    if (query.single)
    {
        Component* first = nullptr;
        auto takeFirst = [&first](Component* component) {
            first = component;
            return false;
        };
        Walk(query, match, takeFirst);
        return first != nullptr ? WrapperOf(first) : nullptr;
    }

    dynamic_array<Component*> found(kMemTempAlloc);
    auto collect = [&found](Component* component) {
        if (found.empty() && found.capacity() < 10)
            found.reserve(10);
        found.push_back(component);
        return true;
    };
    Walk(query, match, collect);
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    ScriptingClassPtr elementClass =
        query.typedResult ? match.klass : (common != nullptr ? common->component : nullptr);
    if (query.resultList != nullptr)
    {
        FillList(query.resultList, elementClass, found);
        return nullptr;
    }
    MonoArray* array = NewScriptingArray(elementClass, sizeof(void*), static_cast<std::uint32_t>(found.size()));
    if (array == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < found.size(); ++i)
        SetScriptingArrayObjectElement(array, static_cast<int>(i), WrapperOf(found[i]));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}
