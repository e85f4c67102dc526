#pragma once
// GameObject: the container of everything placed in a scene. It holds a name, a layer, a tag, its
// own active flag and an ordered list of components, each entry caching its class's type index so
// that class queries never touch the components. Entry 0 holds the game object's transform when it
// has one. Messages reach the components whose class handles them through the message handler's
// matrix. The active-in-hierarchy state is cached; active game objects are linked into the
// ActiveGameObjectLists. Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ActiveGameObjectLists.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Core/ConstantString.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class UnusedAssetReferenceVisitor;
class LoadedObjectAwakeQueue;

// One entry of a game object's component list.
struct ComponentPair
{
    static constexpr std::uint32_t kNoTypeIndex = 0xFFFFFFFFu;

    std::uint32_t typeIndex = kNoTypeIndex;
    Component* component = nullptr;

    // The type index of the component's class; a null component gives kNoTypeIndex.
    void SetComponent(Component* value);
    static ComponentPair FromComponent(Component* value)
    {
        ComponentPair pair;
        pair.SetComponent(value);
        return pair;
    }
};

// How a game object reaches its neighbours in the scene tree: through its transform, the first
// component derived from transformType. The transform class installs these when it registers;
// without them no game object has a parent or children.
struct TransformTreeLinks
{
    const TypeInfo* transformType;
    // The father's game object; null for a root and for a father without game object.
    GameObject* (*getParentGameObject)(Component& transform);
    std::size_t (*getChildCount)(Component& transform);
    // Null for a child without game object.
    GameObject* (*getChildGameObject)(Component& transform, std::size_t index);
};
void SetTransformTreeLinks(const TransformTreeLinks* links);
const TransformTreeLinks* GetTransformTreeLinks();

class GameObject : public EditorExtension
{
    MOXEL_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)

    enum ActivationState : std::uint32_t
    {
        kActivatingChildren = 1,
        kActivatingComponents = 2,
        kDeactivatingChildren = 4,
        kDeactivatingComponents = 8,
        kDestroying = 16,
        kActivationInProgressMask = 15,
    };
    static constexpr std::uint8_t kActiveNotComputed = 255;
    static constexpr std::uint64_t kDefaultSceneCullingMask = 1ull << 63;

    explicit GameObject(MemLabelIdentifier label);
    // A game object still linked into an active list leaves it, so no list keeps a freed node.
    ~GameObject() override;

    void AwakeFromLoad(int awakeMode) override;
    // Layer 0, tag 0, the default scene culling mask; name, active flag and components stay.
    void Reset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    // Stores the flags and hands them to every component.
    void SetHideFlags(int flags) override;
    // Repairs loaded data: duplicate, missing and foreign entries leave the list, unowned components
    // are claimed, and the transforms are reduced to one in entry 0 (GameObjectConsistency.cpp).
    void CheckConsistency() override;

    // Component queries: the first pair whose class is type or derives from it / is exactly type.
    // Null entries never match.
    Component* FindComponentOfType(const TypeInfo* type) const;
    Component* FindComponentOfExactType(const TypeInfo* type) const;
    template <class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(FindComponentOfType(TypeOf<T>()));
    }
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    // Null for an index outside the list.
    Component* GetComponentPtrAtIndex(int index) const;
    // The first entry holding the component, or -1.
    int GetComponentIndex(const Component* component) const;
    // The list as stored, for the code that reads, writes and repairs it.
    dynamic_array<ComponentPair>& GetComponentContainer() { return m_Component; }
    const dynamic_array<ComponentPair>& GetComponentContainer() const { return m_Component; }

    // Appends the pair and attaches the component. False, with an error, when the list cannot
    // grow; the component is then left detached.
    bool AddComponentInternal(Component* component);
    // Inserts the pair at entry 0 and attaches the component; false as above.
    bool InsertComponentAtFront(Component* component);
    // Appends the pair and sets the component's owner, nothing more: no hide flags, no message mask,
    // no wake. For code that assembles an internal game object before any of that matters.
    void AppendComponentEntry(Component* component);
    // Owner, hide flags, supported-message mask, then wakes the component (mode 8 when this game
    // object is active in the hierarchy, else 0).
    void AttachComponent(Component* component);
    // Takes the entry out, detaches its component and tells the remaining components with
    // OnDidRemoveComponent; the component is not destroyed. An index outside the list is refused
    // with an error.
    void RemoveComponentAtIndex(int index);
    void SupportedMessagesDidChange() { UpdateSupportedMessages(); }
    std::uint32_t GetSupportedMessages() const { return m_SupportedMessages; }

    // Delivers to every component whose class handles the message, in list order. Stops when a
    // receiver destroyed this game object.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message) const;

    bool IsActive() const { return m_IsActive != 0; }
    bool IsActiveInHierarchy();
    bool ComputeActiveInHierarchy();
    bool IsSelfAndAncestorsActive() const;
    // The game object of the father of this game object's transform, or null.
    GameObject* GetParentGameObject() const;

    std::uint32_t GetLayer() const { return m_Layer; }
    // 0 to 31; anything else is refused with an error. Sends OnLayersChanged when accepted.
    void SetLayer(int layer);
    std::uint16_t GetTag() const { return m_Tag; }
    // Stores the tag unchecked, relinks into the matching active list, sends OnLayersChanged.
    void SetTag(int tag);
    std::uint64_t GetSceneCullingMask() const { return m_SceneCullingMask; }
    bool GetIsStatic() const { return false; }
    bool IsStaticBatchable() const { return false; }
    void SetIsStatic(bool isStatic) { (void)isStatic; }
    // Layer, tag, active flag and (shared) name; the destination's cached state is forgotten.
    void CopyBasicProperties(GameObject* destination) const;

    std::uint32_t GetActivationState() const { return m_ActivationState; }
    bool IsDestroying() const { return (m_ActivationState & kDestroying) != 0; }
    // Marks the game object as being destroyed and tells every component in list order.
    void WillDestroyGameObject();

    // Activation (GameObjectActivation.cpp). Activate refuses a game object being destroyed with an
    // error; SetActive(true) is Activate, SetActive(false) is Deactivate(0). Deactivate's operation
    // is what the components hear: 0 made inactive, 2 the game object is being destroyed.
    void Activate();
    void Deactivate(int operation);
    void SetActive(bool active);
    // Sets the own flag on every descendant and on this game object; no pass runs.
    void SetIsActiveInSubtree(bool active);
    void SetActiveRecursively(bool active);
    // The activation pass over the subtree, then the queued components woken with mode 8.
    void ActivateAwakeRecursively(int operation = 0);
    // The pass alone: children first, then this game object's components, which are queued when it
    // became active and told Deactivate(operation) at once when it became inactive.
    void ActivateAwakeRecursivelyInternal(int operation, LoadedObjectAwakeQueue& queue);
    // After a new parent: the subtree follows the parent's state, unless it was never computed.
    void TransformParentHasChanged();

    // Links into the tagged or untagged list at its newest end (unlinked first); nothing without
    // the lists. Unlink takes it out of any list.
    void LinkIntoActiveList();
    void UnlinkFromActiveList() { m_ActiveGONode.Unlink(); }
    bool IsInActiveList() const { return m_ActiveGONode.IsLinked(); }

    // Every component of the list, to the collection of unreferenced assets.
    void MarkDependencies(UnusedAssetReferenceVisitor& state) const;

    // Serialization (GameObjectTransfer.cpp): "m_Component" (left out of object copies), "m_Layer",
    // "m_Name", "m_Tag", "m_IsActive"; layout version 5. Readers only fill fields: components are
    // neither attached nor woken, and null entries stay in the list.
    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // Queries over this game object and its descendants, depth first, parent before children,
    // each game object's components in list order; results are appended. The first takes only
    // game objects active in the hierarchy unless includeInactive is set, but walks all.
    void GetComponentsInChildren(bool includeInactive, const TypeInfo* type, dynamic_array<Component*>& out);
    void GetAllComponentsInChildren(const TypeInfo* type, dynamic_array<Component*>& out);
    void GetComponentsInChildrenOfExactType(const TypeInfo* type, dynamic_array<Component*>& out);
    // Nearest first from this game object up the parent chain; null when none matches.
    Component* FindComponentOfTypeInParents(const TypeInfo* type) const;
    Component* FindComponentOfExactTypeInParents(const TypeInfo* type) const;
    // For the script behaviour class: the first behaviour (list order) whose managed class is the
    // script's class or derives from it; null without a script or when the script has no class. Any
    // other class: FindComponentOfType (GameObjectUtility.cpp).
    Component* FindComponentWithScript(const TypeInfo* type, Object* script) const;

private:
    friend class GameObjectTestAccess;

    void UpdateSupportedMessages();
    Component* GetTransformComponent() const;
    // The stored form by visitor (GameObjectTransfer.cpp), which Transfer picks from; both stream
    // readers (either byte order) share one body.
    void TransferStreamWrite(StreamWriteTransfer& transfer);
    template <class Reader>
    void TransferStreamReadAny(Reader& transfer);
    template <class Reader>
    void TransferComponentsStreamReadAny(Reader& transfer);
    void TransferRemap(PPtrRemapTransfer& transfer);
    void TransferTypeTree(TypeTreeBuilder& transfer);
    void TransferComponentsTypeTree(TypeTreeBuilder& transfer);
    void TransferSafeRead(SafeReadTransfer& transfer);
    void TransferComponentsSafeRead(SafeReadTransfer& transfer);
    void SafeReadComponentPairArray(SafeReadTransfer& transfer);
    enum CollectMode
    {
        kCollectActiveDerived,
        kCollectAllDerived,
        kCollectAllExact,
    };
    void CollectComponentsInChildren(const TypeInfo* type, CollectMode mode, dynamic_array<Component*>& out);

    dynamic_array<ComponentPair> m_Component;
    std::uint64_t m_SceneCullingMask;
    std::uint32_t m_Layer;
    std::uint16_t m_Tag;
    std::uint8_t m_IsActive;
    std::uint8_t m_IsActiveCached;
    std::uint32_t m_ActivationState;
    std::uint32_t m_SupportedMessages;
    ConstantString m_Name;
    ActiveGameObjectNode m_ActiveGONode;
};

// Makes a component of the class and appends it without any rule: reset, attached, reset from
// its owner and woken with mode 4. Null, with an error, for a class that is not a component; null
// when the factory gives nothing.
Component* AddComponentUnchecked(GameObject& go, const TypeInfo* type);

// The number of entries whose class is type or derives from it.
int CountDerivedComponents(const GameObject& go, const TypeInfo* type);

// Deletes every component in list order, then the game object, under the instance-ID lock;
// nothing is sent or checked.
void DeleteGameObjectUnlocked(GameObject& go);
