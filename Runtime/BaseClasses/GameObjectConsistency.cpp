// Repair of a game object's component list and of a component's owner link when loaded data
// disagrees with itself. Every inconsistency is fixed and reported; components dropped from a list
// are never destroyed (a missing one does not exist, a foreign one stays with its other owner).

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformSlot.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Hidden and not saved: what a component claimed by another game object is left as.
constexpr int kForeignComponentHideFlags = 0x3D;

// The class name of a cached type index; a null entry's index (or any index outside the type
// table) gives a placeholder rather than a read past the table.
const char* ClassNameOfTypeIndex(std::uint32_t typeIndex)
{
    const RuntimeTypeArray& types = GetRuntimeTypes();
    if (typeIndex < types.count && types.types[typeIndex] != nullptr)
        return types.types[typeIndex]->name;
    return "<missing>";
}

InstanceID InstanceIDOf(const Component* component)
{
    return component != nullptr ? component->GetInstanceID() : 0;
}

int CountTransforms(const GameObject& go)
{
    const TypeInfo* transformType = TypeOf<Transform>();
    int count = 0;
    for (const ComponentPair& pair : go.GetComponentContainer())
    {
        if (pair.component != nullptr && pair.component->IsDerivedFrom(transformType))
            ++count;
    }
    return count;
}
} // namespace

void GameObject::AppendComponentEntry(Component* component)
{
    if (!m_Component.push_back(ComponentPair::FromComponent(component)))
    {
        ErrorStringObject("The component list of the game object could not grow.", GetInstanceID());
        return;
    }
    component->m_GameObject = this;
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    const InstanceID ownID = GetInstanceID();

    // Duplicate entries, two null entries included; the later one goes.
    for (std::size_t i = 0; i < m_Component.size(); ++i)
    {
        for (std::size_t j = i + 1; j < m_Component.size();)
        {
            if (InstanceIDOf(m_Component[j].component) != InstanceIDOf(m_Component[i].component))
            {
                ++j;
                continue;
            }
            const core::string message = FormatString(
                "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                GetTypeInfo()->name, GetName(), ClassNameOfTypeIndex(m_Component[i].typeIndex));
            ErrorStringObject(message.c_str(), ownID);
            m_Component.erase(m_Component.begin() + j);
        }
    }

    // Entries whose component could not be loaded.
    for (std::size_t i = 0; i < m_Component.size();)
    {
        if (IsObjectAvailable(InstanceIDOf(m_Component[i].component)))
        {
            ++i;
            continue;
        }
        ErrorStringObject("Component could not be loaded when loading game object. Cleaning up!", ownID);
        m_Component.erase(m_Component.begin() + i);
    }

    for (ComponentPair& pair : m_Component)
        pair.SetComponent(pair.component);

    // Owners: an unowned component is claimed, one owned elsewhere is dropped from this list.
    for (std::size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component;
        if (component->m_GameObject == this)
        {
            ++i;
            continue;
        }
        if (component->m_GameObject == nullptr)
        {
            component->m_GameObject = this;
            const core::string message = FormatString(
                "Component (%s) has a broken GameObject reference. Fixing!", component->GetTypeInfo()->name);
            ErrorStringObject(message.c_str(), ownID);
            continue;
        }
        const core::string message =
            FormatString("Failed to load component (%s)! Removing it!", component->GetTypeInfo()->name);
        ErrorStringObject(message.c_str(), ownID);
        component->SetHideFlags(kForeignComponentHideFlags);
        m_Component.erase(m_Component.begin() + i);
    }

    // Transforms. The merge runs activation passes, which may run code that destroys this game
    // object: nothing below touches it.
    const bool persistent = IsPersistent();
    const int transformCount = CountTransforms(*this);
    EnsureUniqueTransform(*this, false, false);
    if (transformCount > 1)
    {
        if (persistent)
            ErrorStringObject(
                "Prefab has multiple Transform components! Removing them automatically would not be safe.",
                ownID);
        else
            ErrorStringObject("GameObject has multiple Transform components! Merged into single one.", ownID);
    }
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* owner = m_GameObject;
    if (owner == nullptr)
        return;
    for (const ComponentPair& pair : owner->GetComponentContainer())
    {
        if (pair.component == this)
            return;
    }
    const core::string message = FormatString(
        "CheckConsistency: GameObject does not reference component %s. Fixing.", GetTypeInfo()->name);
    ErrorStringObject(message.c_str(), owner->GetInstanceID());
    if (!owner->GetComponentContainer().push_back(ComponentPair::FromComponent(this)))
    {
        ErrorStringObject("The component list of the game object could not grow.", owner->GetInstanceID());
        return;
    }
    owner->AttachComponent(this);
}
