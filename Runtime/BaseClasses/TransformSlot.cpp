#include "Runtime/BaseClasses/TransformSlot.h"

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr ClassID kRectTransformClassID = 224;

bool IsExactlyRectTransform(const Transform& transform)
{
    const TypeInfo* type = transform.GetTypeInfo();
    return type != nullptr && type->classID == kRectTransformClassID;
}

template <class T>
T* Refind(T* object, InstanceID id)
{
    if (object == nullptr || id == 0)
        return object;
    const InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return nullptr;
    InstanceIdMap::iterator found = map->Find(id);
    return found != map->end() && found->value == object ? object : nullptr;
}
} // namespace

// The slot operations reach into both transforms' tree links.
struct TransformSlotAccess
{
    static bool Replace(GameObject& go, Transform& newTransform)
    {
        Component* entry = go.GetComponentPtrAtIndex(0);
        if (entry == nullptr || !entry->IsDerivedFrom<Transform>())
        {
            ErrorStringObject("The game object has no transform in its first component entry to replace",
                              go.GetInstanceID());
            return false;
        }
        if (newTransform.IsAttached() || &newTransform == entry)
        {
            ErrorStringObject("A transform that is attached already cannot replace another",
                              go.GetInstanceID());
            return false;
        }
        Transform& old = *static_cast<Transform*>(entry);
        old.EnsureTransformHierarchy();

        if (Transform* father = old.m_Father)
        {
            const std::size_t slot = father->FindChildEntry(&old);
            if (slot != father->m_Children.size())
                father->m_Children[slot] = &newTransform;
            newTransform.m_Father = father;
            old.m_Father = nullptr;
        }
        else if (SceneRootList* scene = old.m_SceneRootNode.IsLinked() ? old.m_Scene : nullptr)
        {
            SceneRootList::RemoveRootTransform(old);
            scene->AddRootTransform(newTransform);
        }

        newTransform.m_Children.swap(old.m_Children);
        for (Transform* child : newTransform.m_Children)
        {
            if (child != nullptr && child->m_Father == &old)
                child->m_Father = &newTransform;
        }

        if (TransformHierarchy* hierarchy = old.m_TransformAccess.hierarchy)
        {
            hierarchy->transforms[old.m_TransformAccess.index] = &newTransform;
            newTransform.m_TransformAccess = old.m_TransformAccess;
            old.m_TransformAccess.hierarchy = nullptr;
        }
        go.GetComponentContainer()[0] = ComponentPair::FromComponent(&newTransform);
        newTransform.SyncSerializedTRS();

        const InstanceID newID = newTransform.GetInstanceID();
        go.AttachComponent(&newTransform);
        DeleteObject(&old);
        if (Transform* alive = Refind(&newTransform, newID))
            alive->DidReplaceTransform();
        return true;
    }

    static void Merge(Transform& removed, Transform& survivor, bool copyLocal)
    {
        if (&removed == &survivor)
            return;
        removed.EnsureTransformHierarchy();
        survivor.EnsureTransformHierarchy();
        const Vector3f position = removed.GetLocalPosition();
        const Quaternionf rotation = removed.GetLocalRotation();
        const Vector3f scale = removed.GetLocalScale();
        removed.DissolveTransformHierarchy();
        SceneRootList* removedScene = removed.GetScene();
        SceneRootList* survivorScene = survivor.GetScene();

        if (Transform* father = removed.m_Father)
        {
            removed.m_Father = nullptr;
            const std::size_t slot = father->FindChildEntry(&removed);
            if (slot != father->m_Children.size())
            {
                // Taking the slot would make the survivor its own ancestor.
                const bool loops = father == &survivor || father->IsChildOf(&survivor);
                if (survivor.m_Father != nullptr || loops)
                    father->m_Children.erase(father->m_Children.begin() + slot);
                else
                {
                    // The survivor's own block is left behind: its tree joins the father's.
                    survivor.DissolveTransformHierarchy();
                    SceneRootList::RemoveRootTransform(survivor);
                    father->m_Children[slot] = &survivor;
                    survivor.m_Father = father;
                }
            }
        }
        // Only a survivor that is a root belongs in a root list.
        if (survivor.m_Father == nullptr && removedScene != survivorScene && removedScene != nullptr)
        {
            if (survivorScene != nullptr)
                SceneRootList::RemoveRootTransform(survivor);
            removedScene->AddRootTransform(survivor);
        }

        for (Transform* child : removed.m_Children)
        {
            if (child == nullptr || child == &survivor)
                continue;
            if (survivor.IsChildOf(child))
            {
                // The survivor sits below this child: adopting it would close a loop.
                if (child->m_Father == &removed)
                    child->m_Father = nullptr;
                continue;
            }
            if (survivor.FindChildEntry(child) == survivor.m_Children.size() &&
                !survivor.m_Children.push_back(child))
            {
                ErrorStringObject(
                    "The children list of a transform could not grow while transforms were merged",
                    survivor.GetInstanceID());
                child->m_Father = nullptr;
                continue;
            }
            child->m_Father = &survivor;
        }
        dynamic_array<Transform*> released(removed.GetMemoryLabel());
        removed.m_Children.swap(released);

        survivor.RebuildTransformHierarchy();
        if (!copyLocal)
            return;
        survivor.SetLocalPositionNoDispatch(position);
        survivor.SetLocalRotationNoDispatch(rotation);
        survivor.SetLocalScaleNoDispatch(scale);
        survivor.DidReplaceTransform();
    }
};

bool ReplaceTransformComponent(GameObject& go, Transform& newTransform)
{
    return TransformSlotAccess::Replace(go, newTransform);
}

void MergeTransformInto(Transform& removed, Transform& survivor, bool copyLocal)
{
    TransformSlotAccess::Merge(removed, survivor, copyLocal);
}

namespace
{
// The merge with the tree's root made inactive around it; false when the game object or a
// transform of the merge did not survive the deactivation.
bool MergeUnderRootGuard(GameObject& go, Transform& removed, Transform& survivor, bool copyLocal)
{
    const InstanceID goID = go.GetInstanceID();
    const InstanceID removedID = removed.GetInstanceID();
    const InstanceID survivorID = survivor.GetInstanceID();
    GameObject* root = removed.GetRoot().GetGameObjectPtr();
    const bool wasActive = root != nullptr && root->IsActiveInHierarchy();
    if (wasActive)
    {
        root->SetActive(false);
        if (Refind(&go, goID) == nullptr || Refind(&removed, removedID) == nullptr ||
            Refind(&survivor, survivorID) == nullptr)
            return false;
    }
    MergeTransformInto(removed, survivor, copyLocal);
    const int index = go.GetComponentIndex(&removed);
    if (index >= 0)
        go.RemoveComponentAtIndex(index);
    DeleteObject(&removed);
    if (wasActive && Refind(&survivor, survivorID) != nullptr)
    {
        if (GameObject* survivorRoot = survivor.GetRoot().GetGameObjectPtr())
            survivorRoot->Activate();
    }
    return Refind(&go, goID) != nullptr;
}
} // namespace

bool EnsureUniqueTransform(GameObject& go, bool laterClassWins, bool repairPersistent)
{
    const TypeInfo* transformType = TypeOf<Transform>();
    Transform* kept = nullptr;
    int keptIndex = -1;
    int seen = 0;
    bool replaced = false;
    for (int i = 0; i < go.GetComponentCount();)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom(transformType))
        {
            ++i;
            continue;
        }
        Transform* found = static_cast<Transform*>(component);
        ++seen;
        if (kept == nullptr)
        {
            kept = found;
            keptIndex = i++;
            continue;
        }
        if (!repairPersistent && go.IsPersistent())
            return false;

        Transform* removed = found;
        Transform* survivor = kept;
        bool copyLocal = false;
        if (!replaced && found->GetTypeInfo() != kept->GetTypeInfo())
        {
            copyLocal = true;
            replaced = true;
            if (laterClassWins || !IsExactlyRectTransform(*kept))
            {
                removed = kept;
                survivor = found;
            }
        }
        if (!MergeUnderRootGuard(go, *removed, *survivor, copyLocal))
            return false;
        if (removed == kept)
        {
            // The kept one stood before: the survivor moved down into the place before i.
            kept = survivor;
            keptIndex = go.GetComponentIndex(survivor);
            i = keptIndex + 1;
        }
    }

    if (kept == nullptr)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!",
                          go.GetInstanceID());
        Component* added = AddComponentUnchecked(go, transformType);
        if (added == nullptr)
            return false;
        keptIndex = go.GetComponentIndex(added);
    }
    if (keptIndex > 0)
    {
        dynamic_array<ComponentPair>& list = go.GetComponentContainer();
        const ComponentPair pair = list[static_cast<std::size_t>(keptIndex)];
        list.erase(list.begin() + keptIndex);
        list.insert(list.begin(), pair);
    }
    return seen == 1;
}
