#pragma once
// Transform: the component that places its game object in the scene tree. It keeps a father and an
// ordered list of children; its local position, rotation and scale live in the node of its tree's
// TransformHierarchy, the block shared by every transform under one topmost ancestor. Changes set
// per-node bits for the change-dispatch systems and reach the game objects that handle
// "OnTransformChanged". World-space values are computed on demand by walking the node's ancestors
// (TransformWorldSpace.h). Main thread only; the dispatch's jobs read nodes while it waits.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/SceneRootList.h"
#include "Runtime/BaseClasses/TransformAccess.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct TransformHierarchy;
class Transform;
class StreamWriteTransfer;
class StreamReadTransfer;
class SwappedStreamReadTransfer;
class PPtrRemapTransfer;
class TypeTreeBuilder;
class SafeReadTransfer;

// The int carried by "OnTransformChanged".
enum TransformChangedFlags : int
{
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8,
    kAncestorChanged = 0x10,
    kParentChanged = 0x80,
    kLoadedChanged = 0x100,
    kSiblingOrderChanged = 0x200,
};
// Only these bits are ever kept pending in a node.
constexpr int kPendingTransformChangedMask = 0x3f;
// Bits a caller of SendPendingTransformChanged may add to what is sent.
constexpr int kPassThroughTransformChangedMask = 0x3c0;

class Transform : public Component
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Transform, Component, 4)

    explicit Transform(MemLabelIdentifier label);
    ~Transform() override;

    // The class's start-up: the hasChanged system joins the change dispatch (interest in position,
    // rotation and scale, never queuing a hierarchy by itself) and game objects learn to find their
    // parents and children through transforms. Clean-up undoes both.
    static void InitializeClass();
    static void CleanupClass();
    // Gives the core class record its factory.
    static bool RegisterFactory();

    // Leaves the scene's root list and, at node 0, frees the hierarchy.
    void CleanupBeforeDelete() override;
    // Builds the tree's hierarchy at the first wake of any of its transforms; with awake mode 0 the
    // stored values are written into the node and announced as loaded (0x10b). A root that is not
    // persistent joins the root list of the scene being loaded, else of the active scene.
    void AwakeFromLoad(int awakeMode) override;
    // Repairs stored data on request: non-finite numbers become 0, the rotation is normalised, a
    // father that does not list this transform gets it appended, and children that are missing,
    // name another father or are listed twice are dropped with their errors.
    void CheckConsistency() override;
    // The serialized copies only: identity rotation, zero position, unit scale.
    void Reset() override;
    std::uint32_t GetSupportedMessageMask() const override;
    void SupportedMessageMaskChanged(std::uint32_t newMask) override;
    // Called on a transform-derived component right after it took the place of the game object's
    // previous transform.
    virtual void DidReplaceTransform() {}

    // Tree structure.
    Transform* GetParent() const { return m_Father; }
    std::size_t GetChildrenCount() const { return m_Children.size(); }
    Transform* GetChild(std::size_t index) const { return m_Children[index]; }
    // The scene whose root list holds this transform, else that of its topmost ancestor; or null.
    SceneRootList* GetScene() const;
    bool IsInSceneRootList() const { return m_SceneRootNode.IsLinked(); }

    // Parenting and tree queries (TransformParenting.cpp, TransformPaths.cpp). kWorldPositionStays
    // keeps the world position, rotation and scale; any other flags value keeps the local ones.
    enum SetParentFlags
    {
        kWorldPositionStays = 1,
        kLocalPositionStays = 2,
    };
    // Moves this transform with its subtree under newParent (null: to the top), keeping the tree's
    // block storage depth-first. Refused (false, nothing changed or sent) when either game object
    // is being destroyed, when an old or new father's game object is being activated or
    // deactivated (with an error), or when newParent is this transform or one of its descendants.
    // Message handlers run before and after the move; the refusals are checked again after the
    // first broadcast, with every transform found again by instance ID.
    bool SetParent(Transform* newParent, int flags = kWorldPositionStays);
    // Position among the father's children (clamped to the last; negative counts as past the end).
    void SetSiblingIndex(int index, bool notify = true);
    int GetSiblingIndex() const;
    // For each transform of a subtree being destroyed; top is set for its topmost transform only,
    // whose nodes then leave the surviving father's block.
    void DetachForDestruction(bool top);
    Transform& GetRoot();
    // True when candidate is this transform or one of its ancestors.
    bool IsChildOf(const Transform* candidate) const;
    std::uint32_t GetDepth() const;
    // The position of child among the children; the child count when it is not listed.
    std::size_t FindChildEntry(const Transform* child) const;
    // Names separated by "/" from this transform down; ".." steps to the father, a leading "/" looks
    // among the active game objects (FindActiveTransformByPath). Null when nothing matches or the
    // searches nest more than 2000 deep.
    Transform* FindByPath(const char* path, bool activeOnly = false);

    // The hierarchy.
    TransformAccess GetTransformAccess() const { return m_TransformAccess; }
    bool HasTransformHierarchy() const { return m_TransformAccess.hierarchy != nullptr; }
    // Builds the hierarchy of the whole tree when this transform has none.
    void EnsureTransformHierarchy();
    // Builds a fresh hierarchy for the whole tree from the father and children links, root at
    // node 0 and the rest in depth-first order. Children that are missing, name another father or
    // appear twice are reported and left out; a father chain that loops is reported and nothing is
    // built. False when nothing was built.
    bool RebuildTransformHierarchy();
    // This transform and every descendant, counted through the children lists (checked as above).
    std::uint32_t CountNodesDeep() const;
    // The node of the last transform of the subtree: found by following the last child down, and
    // along the block's chain when the children lists disagree with the block.
    std::uint32_t GetLastDescendant() const;
    std::uint32_t GetHierarchyCount() const;
    std::uint32_t GetHierarchyCapacity() const;
    // Moves the tree into a block of exactly that many nodes, compacted to 0..count-1 in depth-first
    // order. A capacity below the used count is reported and changes nothing.
    void SetHierarchyCapacity(std::uint32_t capacity);
    // Grows the block to twice the need when it lacks room for extraNodes more nodes.
    void EnsureHierarchyCapacity(std::uint32_t extraNodes);
    // Writes every node back into its transform and frees the hierarchy.
    void DissolveTransformHierarchy();
    void SyncSerializedTRS();

    // Local values. A transform without a hierarchy (never awoken, or its block dissolved) keeps
    // them in the serialized copies, which these then read and write without notifying anything.
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    // Each stores, and only when the value changed marks the subtree for the interested systems,
    // sends "OnTransformChanged" and queues the hierarchy. Rotations are normalised; one whose
    // squared length is not above 1e-30 (or NaN) becomes the identity.
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation,
                                       const Vector3f& scale);
    // Store and mark like the above, but keep the message pending in the node instead of sending it
    // and do not queue; SendPendingTransformChanged delivers later.
    void SetLocalPositionNoDispatch(const Vector3f& position);
    void SetLocalRotationNoDispatch(const Quaternionf& rotation);
    void SetLocalScaleNoDispatch(const Vector3f& scale);
    // Queues the hierarchy, then sends every pending message of the subtree; extraFlags bits in
    // kPassThroughTransformChangedMask are added to what is sent.
    void SendPendingTransformChanged(int extraFlags = 0);
    // Sends flags over the subtree and queues the hierarchy, whether or not a value changed.
    void MarkChanged(int flags);
    // The message to the game object of this transform and of every descendant, parents first.
    void BroadcastMessage(const MessageIdentifier& message, MessageData& data);

    // The script-visible flag: this node's bit of the hasChanged system.
    bool GetHasChanged() const;
    void SetHasChanged(bool changed);

    // World space (TransformWorldSpace.cpp). A transform without a hierarchy builds one first.
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    Vector3f TransformPoint(const Vector3f& point);
    Vector3f InverseTransformPoint(const Vector3f& point);
    Vector3f TransformVector(const Vector3f& vector);
    Vector3f InverseTransformVector(const Vector3f& vector);
    // Rotation only: the length is kept.
    Vector3f TransformDirection(const Vector3f& direction);
    Vector3f InverseTransformDirection(const Vector3f& direction);
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix();
    Matrix4x4f GetLocalToWorldMatrixNoScale();
    Matrix4x4f GetWorldToLocalMatrixNoScale();
    // World rotation and scale with the world rotation taken out: scale and shear in the
    // transform's own axes. Its diagonal is the lossy scale.
    Matrix3x3f GetWorldScaleMatrix();
    Vector3f GetWorldScaleLossy();
    std::uint32_t GetWorldTransformType();
    // The world value is converted into the father's space and stored as the local value, then
    // notified like the local setters.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // Store and set the change bits only: no message, no queueing, nothing pending.
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    // Moves the transform so that localPoint lands on worldTarget.
    void MoveLocalPointTo(const Vector3f& worldTarget, const Vector3f& localPoint);
    // Turns the world rotation by angle radians about a world axis; the position stays. An axis of
    // squared length up to 1e-30 turns nothing.
    void RotateAround(const Vector3f& axis, float angle);
    // Turns the local rotation by angle radians about axis (applied after it); axes of squared
    // length up to 1e-5 are ignored.
    void RotateAroundLocal(const Vector3f& axis, float angle);
    // Local rotation from or to Euler angles in degrees (TransformEuler.cpp); angles are not
    // wrapped into 0..360.
    void SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order);
    Vector3f GetLocalEulerAngles(RotationOrder order) const;

    // Serialization (TransformTransfer.cpp): after the component's owner, "m_LocalRotation",
    // "m_LocalPosition", "m_LocalScale", then (unless copying through memory) "m_Children" and
    // "m_Father" as links to transforms. Writing takes the live node values first; readers only
    // fill the fields, and links that do not name a transform read as null.
    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    friend class TransformTestAccess;
    friend class SceneRootList;
    friend struct TransformSlotAccess;
    friend void RebindTransforms(TransformHierarchy& hierarchy, std::uint32_t first);
    friend void WireClonedTransforms(TransformHierarchy& hierarchy, const Transform* const* sources,
                                     const std::uint32_t* newIndexOf, std::uint32_t first);

    Transform* FindRoot() const;
    // The accepted transforms of root's subtree in depth-first pre-order, with each one's parent
    // entry (-1 for root); with null arrays it only counts and reports nothing. False when an array
    // could not grow.
    static bool CollectTree(Transform& root, dynamic_array<Transform*>* nodes,
                            dynamic_array<std::int32_t>* parents, std::uint32_t& count);
    void FillHierarchyNode(TransformHierarchy& hierarchy, std::uint32_t node, std::int32_t parentIndex);
    // Sends flags from this node, then queues the hierarchy this transform has afterwards (the
    // receivers may have moved or destroyed it).
    void SendAndQueue(int flags);
    void ApplyLocalPosition(const Vector3f& position, bool dispatch);
    void ApplyLocalRotation(const Quaternionf& rotation, bool dispatch);
    void ApplyLocalScale(const Vector3f& scale, bool dispatch);
    void ApplyWorldPositionRotation(const Vector3f* position, const Quaternionf* rotation, bool notify);
    bool EnsureNode();
    // Moves the count nodes of this subtree after the father links changed: into ownBlock (made
    // for them) when there is no new parent, else after the new parent's last node, appending this
    // transform to its children. The hierarchy-change kinds of the move.
    std::uint32_t MoveNodes(Transform* oldFather, Transform* newParent, std::uint32_t count,
                            TransformHierarchy* ownBlock);
    // The stored form by visitor (TransformTransfer.cpp), which Transfer picks from; both stream
    // readers (either byte order) share one body.
    void TransferStreamWrite(StreamWriteTransfer& transfer);
    template <class Reader>
    void TransferStreamReadAny(Reader& transfer);
    void TransferRemap(PPtrRemapTransfer& transfer);
    void TransferTypeTree(TypeTreeBuilder& transfer);
    void TransferSafeRead(SafeReadTransfer& transfer);

    TransformAccess m_TransformAccess;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    dynamic_array<Transform*> m_Children;
    Transform* m_Father;
    TransformSceneRootNode m_SceneRootNode;
    SceneRootList* m_Scene;
    // Tells a tree walk that it took this transform already.
    std::uint64_t m_WalkMark;
};

// The bit of the hasChanged system; 0 while it is not registered.
std::uint32_t GetHasChangedSystemMask();

// Hierarchy operations that need transforms. RebindTransforms makes the transforms of the subtree
// at first point at their nodes and recomputes their parent indices (node 0 gets -1).
void RebindTransforms(TransformHierarchy& hierarchy, std::uint32_t first);
// Delivers "OnTransformChanged" at once to the game objects of the subtree at index that handle it:
// the node itself gets flags plus its pending flags; a descendant gets its own pending flags, or
// those of its father, plus position (0x11 when it had none of its own). Every pending byte of the
// subtree is cleared. A receiver that destroys a later receiver's transform is safe: each is found
// again by its instance ID before it is sent to.
void SendTransformChanged(TransformHierarchy& hierarchy, std::uint32_t index, int flags);

// Gives freshly cloned transforms, already placed in the nodes of the subtree at first (with their
// parent indices), their handles, fathers and children: sources[node] is the transform each node was
// copied from and newIndexOf[source node] the node its copy went to. Source children that are not
// nodes of the source's block are left out.
void WireClonedTransforms(TransformHierarchy& hierarchy, const Transform* const* sources,
                          const std::uint32_t* newIndexOf, std::uint32_t first);

// The transform with that path among the active game objects: the first segment names an active
// game object (a root only when the path starts with "/"), the rest is searched below it.
Transform* FindActiveTransformByPath(const char* path);
// The names from below root down to transform joined by "/"; empty when transform is root, the
// full path when root is not an ancestor.
core::string CalculateTransformPath(const Transform* transform, const Transform* root);
// Appends "/" and name, or sets name when path is empty.
void AppendTransformPathComponent(core::string& path, const char* name);
