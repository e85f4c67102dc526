#include "Runtime/BaseClasses/GameObject.h"

void GameObject::CollectComponentsInChildren(const TypeInfo* type, CollectMode mode,
                                             dynamic_array<Component*>& out)
{
    if (mode != kCollectActiveDerived || IsActiveInHierarchy())
    {
        for (const ComponentPair& pair : m_Component)
        {
            const bool matches = mode == kCollectAllExact
                                     ? pair.typeIndex == type->typeIndex
                                     : pair.typeIndex - type->typeIndex < type->descendantCount;
            if (matches && pair.component != nullptr)
                out.push_back(pair.component);
        }
    }
    const TransformTreeLinks* links = GetTransformTreeLinks();
    Component* transform = GetTransformComponent();
    if (transform == nullptr)
        return;
    // The count is read at every step: only the tree's own code changes it, never a query.
    for (std::size_t i = 0; i < links->getChildCount(*transform); ++i)
    {
        GameObject* child = links->getChildGameObject(*transform, i);
        if (child != nullptr)
            child->CollectComponentsInChildren(type, mode, out);
    }
}

void GameObject::GetComponentsInChildren(bool includeInactive, const TypeInfo* type,
                                         dynamic_array<Component*>& out)
{
    CollectComponentsInChildren(type, includeInactive ? kCollectAllDerived : kCollectActiveDerived, out);
}

void GameObject::GetAllComponentsInChildren(const TypeInfo* type, dynamic_array<Component*>& out)
{
    CollectComponentsInChildren(type, kCollectAllDerived, out);
}

void GameObject::GetComponentsInChildrenOfExactType(const TypeInfo* type, dynamic_array<Component*>& out)
{
    CollectComponentsInChildren(type, kCollectAllExact, out);
}

Component* GameObject::FindComponentOfTypeInParents(const TypeInfo* type) const
{
    if (GetTransformComponent() == nullptr)
        return nullptr;
    for (const GameObject* current = this; current != nullptr; current = current->GetParentGameObject())
    {
        if (Component* found = current->FindComponentOfType(type))
            return found;
    }
    return nullptr;
}

Component* GameObject::FindComponentOfExactTypeInParents(const TypeInfo* type) const
{
    if (GetTransformComponent() == nullptr)
        return nullptr;
    for (const GameObject* current = this; current != nullptr; current = current->GetParentGameObject())
    {
        if (Component* found = current->FindComponentOfExactType(type))
            return found;
    }
    return nullptr;
}
