#include "Runtime/BaseClasses/CloneObject.h"

#include <algorithm>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MemoryCacheWriter.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/SerializedObjectReference.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformWorldSpace.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/LoadedObjectAwakeQueue.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/SerializeIO/MemoryCacheReader.h"

namespace
{
constexpr std::size_t kReservedPairs = 64;
// The target value a memory stream is written for.
constexpr std::uint64_t kMemoryStreamTargetValue = static_cast<std::uint64_t>(-2);
constexpr TransferFlags kCloneWriteFlags = kTransferCopyThroughMemory;
constexpr TransferFlags kCloneReadFlags = static_cast<TransferFlags>(0x10004080);
constexpr TransferFlags kCloneRemapFlags = static_cast<TransferFlags>(0x4080);
constexpr const char* kCloneSuffix = "(Clone)";
constexpr const char* kDestroyedParentMessage =
    "Cannot instantiate objects with a parent which is being destroyed. New object will be created without "
    "a parent.";

bool SourceLess(const CloneRemapPair& a, const CloneRemapPair& b)
{
    return a.source < b.source;
}

// The copy of source in a sorted table, or 0.
InstanceID FindCopy(const CloneRemapTable& table, InstanceID source)
{
    const CloneRemapPair key = {source, 0};
    const CloneRemapPair* found = std::lower_bound(table.begin(), table.end(), key, &SourceLess);
    return found != table.end() && found->source == source ? found->copy : 0;
}

// References to copied objects go to their copies; every other reference keeps its target.
class CloneIDMapping : public InstanceIDMapping
{
public:
    explicit CloneIDMapping(const CloneRemapTable& table) : m_Table(table) {}
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags) override
    {
        const InstanceID copy = FindCopy(m_Table, oldID);
        return copy != 0 ? copy : oldID;
    }

private:
    const CloneRemapTable& m_Table;
};

// The links of the copied transforms: inside the copied set they go to the copies; anything
// outside it (the source root's father, a child the source's block left out) becomes no link, so
// the copied tree never reaches into the source's.
class CopiedTreeMapping : public InstanceIDMapping
{
public:
    explicit CopiedTreeMapping(const CloneRemapTable& table) : m_Table(table) {}
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags) override
    {
        return FindCopy(m_Table, oldID);
    }

private:
    const CloneRemapTable& m_Table;
};

// Points a component's owner link at one game object.
class OwnerMapping : public InstanceIDMapping
{
public:
    explicit OwnerMapping(InstanceID owner) : m_Owner(owner) {}
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) override
    {
        return (metaFlags & kGameObjectLinkMetaFlags) == kGameObjectLinkMetaFlags ? m_Owner : oldID;
    }

private:
    InstanceID m_Owner;
};

// A copied transform beside its source, in the source block's depth-first order.
struct TransformCopy
{
    Transform* source;
    Transform* copy;
};
using TransformCopies = dynamic_array<TransformCopy>;

GameObject* OwningGameObject(Object& object)
{
    if (object.IsDerivedFrom<GameObject>())
        return static_cast<GameObject*>(&object);
    if (object.IsDerivedFrom<Component>())
        return static_cast<Component&>(object).GetGameObjectPtr();
    return nullptr;
}

Transform* TransformOf(Object& object)
{
    GameObject* go = OwningGameObject(object);
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

bool IsParentBeingDestroyed(const Transform& parent)
{
    return parent.IsAttached() && parent.GetGameObject().IsDestroying();
}

// A new object of the source's exact class, registered under the lock the caller holds, and its
// pair. Null, reported, when it could not be made or recorded.
Object* ProduceCopy(const Object& source, CloneRemapTable& table)
{
    Object* copy = ProduceObject(source.GetTypeInfo(), 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    if (copy == nullptr)
    {
        ErrorStringObject("The object could not be copied: its class produced nothing.",
                          source.GetInstanceID());
        return nullptr;
    }
    if (!table.push_back({source.GetInstanceID(), copy->GetInstanceID()}))
    {
        ErrorStringObject("The object could not be copied: out of memory.", source.GetInstanceID());
        DeleteObjectUnlocked(copy);
        return nullptr;
    }
    // A script behaviour takes the source's script first, so that reading the source's data into
    // it finds the same script fields.
    if (copy->IsDerivedFrom<Component>() && IsScriptBehaviour(static_cast<Component&>(*copy)))
        CopyScriptBehaviourScript(static_cast<Component&>(*copy), static_cast<const Component&>(source));
    return copy;
}

void SetOwner(Component& component, GameObject& owner)
{
    OwnerMapping mapping(owner.GetInstanceID());
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetIDMapping(&mapping);
    // Only the component's own link: the derived body has nothing to do with the owner.
    component.Component::Transfer(remap);
}

// The game object with its name, layer, tag and own active flag, and a copy of every component in
// list order. The copy of sourceTransform, when it is one of them, is reported through
// copyTransform.
GameObject* ProduceGameObjectClone(GameObject& source, const Transform* sourceTransform,
                                   CloneRemapTable& table, Transform** copyTransform)
{
    Object* produced = ProduceCopy(source, table);
    if (produced == nullptr)
        return nullptr;
    GameObject* copy = static_cast<GameObject*>(produced);
    source.CopyBasicProperties(copy);

    const dynamic_array<ComponentPair>& components = source.GetComponentContainer();
    dynamic_array<ComponentPair>& list = copy->GetComponentContainer();
    if (!list.reserve(components.size()))
    {
        ErrorStringObject("The components of a game object could not be copied: out of memory.",
                          source.GetInstanceID());
        return copy;
    }
    for (const ComponentPair& pair : components)
    {
        if (pair.component == nullptr)
            continue;
        Object* component = ProduceCopy(*pair.component, table);
        if (component == nullptr)
            continue;
        Component* copied = static_cast<Component*>(component);
        list.push_back(ComponentPair::FromComponent(copied)); // room was reserved
        SetOwner(*copied, *copy);
        if (pair.component == sourceTransform && copyTransform != nullptr)
            *copyTransform = static_cast<Transform*>(copied);
    }
    return copy;
}

// Every game object of root's subtree, in the depth-first order of its block, with the copied
// transforms noted beside their sources.
bool ProduceHierarchyClones(Transform& root, CloneRemapTable& table, TransformCopies& transforms)
{
    const TransformAccess access = root.GetTransformAccess();
    const TransformHierarchy& hierarchy = *access.hierarchy;
    const std::uint32_t count = hierarchy.deepChildCount[access.index];
    if (!transforms.reserve(count))
    {
        ErrorStringObject("The hierarchy could not be copied: out of memory.", root.GetInstanceID());
        return false;
    }
    std::int32_t node = static_cast<std::int32_t>(access.index);
    for (std::uint32_t i = 0; i < count && node >= 0; ++i)
    {
        Transform* source = hierarchy.transforms[node];
        Transform* copy = nullptr;
        if (source->IsAttached())
            ProduceGameObjectClone(source->GetGameObject(), source, table, &copy);
        else
            copy = static_cast<Transform*>(ProduceCopy(*source, table));
        if (copy == nullptr)
        {
            ErrorStringObject("A transform of the hierarchy could not be copied.", source->GetInstanceID());
            return false;
        }
        transforms.push_back({source, copy}); // room was reserved
        node = hierarchy.nextIndices[node];
    }
    return true;
}

// Writes the whole of source's state as body into the buffer from position 0; false, reported,
// when the stream could not be completed.
template <class Body>
bool WriteToBuffer(MemoryCacheWriter& buffer, TransferFlags flags, const Object& source, Body body)
{
    StreamWriteTransfer writer;
    BlockCachedWriter& cursor = writer.SetupWrite(flags, kMemoryStreamTargetValue, 0);
    cursor.Init(buffer);
    body(writer);
    if (!cursor.Finish())
    {
        ErrorStringObject("Error while writing serialized data.", source.GetInstanceID());
        return false;
    }
    return true;
}

template <class Body>
void ReadFromBuffer(MemoryCacheWriter& buffer, TransferFlags flags, const Object& destination, Body body)
{
    MemoryCacheReader source(buffer.GetBlockCount() != 0 ? buffer.GetCacheBlocks() : nullptr,
                             buffer.GetWrittenSize(), MemoryCacheWriter::kBlockSize);
    StreamReadTransfer reader;
    reader.SetupRead(flags, destination.GetMemoryLabel());
    reader.Bind(source, 0, buffer.GetWrittenSize());
    body(reader);
    reader.EndRead();
}

// Gives every copied transform its source's local values and its father and children among the
// copies, then builds one block of exactly the copied tree's size. The tree goes through the
// transform's own stored form with its links, the way loaded trees arrive; the first copy is the
// root and gets no father.
bool LinkCopiedTree(const TransformCopies& transforms, const CloneRemapTable& table,
                    MemoryCacheWriter& buffer)
{
    CopiedTreeMapping mapping(table);
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetIDMapping(&mapping);
    for (const TransformCopy& entry : transforms)
    {
        Transform& source = *entry.source;
        Transform& copy = *entry.copy;
        // The transform's own routines: a derived class's fields are copied with the other data.
        if (!WriteToBuffer(buffer, kNoTransferFlags, source,
                           [&](StreamWriteTransfer& writer) { source.Transform::Transfer(writer); }))
            return false;
        ReadFromBuffer(buffer, kNoTransferFlags, copy,
                       [&](StreamReadTransfer& reader) { copy.Transform::Transfer(reader); });
        copy.Transform::Transfer(remap);
    }
    Transform& root = *transforms[0].copy;
    if (root.GetParent() != nullptr || !root.RebuildTransformHierarchy())
    {
        ErrorStringObject("The copied transform hierarchy could not be built.", root.GetInstanceID());
        return false;
    }
    return true;
}

// The serialized fields of every copy, written from the source and read back through one buffer,
// then the copy's references remapped. Game objects and, when the tree was linked, plain
// transforms are left out: their state was built directly.
void CopySerializedFields(const CloneRemapTable& table, MemoryCacheWriter& buffer, bool treeLinked)
{
    CloneIDMapping mapping(table);
    PPtrRemapTransfer remap(kCloneRemapFlags, true);
    remap.SetIDMapping(&mapping);
    for (const CloneRemapPair& pair : table)
    {
        Object* source = InstanceIDToObject(pair.source, false);
        if (source == nullptr)
            continue;
        const TypeInfo* type = source->GetTypeInfo();
        if (type == TypeOf<GameObject>() || (treeLinked && type == TypeOf<Transform>()))
            continue;
        Object* copy = InstanceIDToObject(pair.copy, false);
        if (copy == nullptr)
            continue;
        // A stream that could not be completed would give the copy cut-off state.
        if (!WriteToBuffer(buffer, kCloneWriteFlags, *source,
                           [&](StreamWriteTransfer& writer) { source->VirtualTransferStreamWrite(writer); }))
            continue;
        ReadFromBuffer(buffer, kCloneReadFlags, *copy,
                       [&](StreamReadTransfer& reader) { copy->VirtualTransferStreamRead(reader); });
        copy->VirtualTransferRemap(remap);
    }
}

void DeleteCopies(const CloneRemapTable& table)
{
    // Components before their game objects, so no game object's list points at a freed component.
    for (const CloneRemapPair& pair : table)
    {
        Object* copy = InstanceIDToObject(pair.copy, false);
        if (copy != nullptr && !copy->IsDerivedFrom<GameObject>())
            DeleteObject(copy);
    }
    for (const CloneRemapPair& pair : table)
        DeleteObject(InstanceIDToObject(pair.copy, false));
}

void AppendCloneSuffix(Object& object)
{
    core::string name(object.GetName());
    name += kCloneSuffix;
    object.SetName(name.c_str());
}
} // namespace

Object* CloneObjectImpl(Object& source, Transform* parent, CloneRemapTable& table)
{
    if (table.capacity() < kReservedPairs)
        table.reserve(kReservedPairs);

    GameObject* sourceGameObject = OwningGameObject(source);
    Transform* sourceRoot =
        sourceGameObject != nullptr ? sourceGameObject->QueryComponent<Transform>() : nullptr;
    if (sourceRoot != nullptr)
    {
        // Before the lock: building a block may tell other systems about it.
        sourceRoot->EnsureTransformHierarchy();
        if (!sourceRoot->HasTransformHierarchy())
        {
            ErrorStringObject("The object cannot be copied: its transform hierarchy could not be built.",
                              source.GetInstanceID());
            return nullptr;
        }
    }

    TransformCopies transforms(kMemTempAlloc);
    bool produced = true;
    {
        InstanceIdMap::AutoLock lock;
        if (sourceRoot != nullptr)
            produced = ProduceHierarchyClones(*sourceRoot, table, transforms);
        else if (sourceGameObject != nullptr)
            produced = ProduceGameObjectClone(*sourceGameObject, nullptr, table, nullptr) != nullptr;
        else
            produced = ProduceCopy(source, table) != nullptr;
    }
    std::sort(table.begin(), table.end(), &SourceLess);

    MemoryCacheWriter buffer(kMemTempAlloc);
    if (produced && !transforms.empty())
        produced = LinkCopiedTree(transforms, table, buffer);
    if (!produced)
    {
        DeleteCopies(table);
        table.clear();
        return nullptr;
    }

    CopySerializedFields(table, buffer, !transforms.empty());
    for (const CloneRemapPair& pair : table)
    {
        Object* copy = InstanceIDToObject(pair.copy, false);
        if (copy != nullptr && copy->IsDerivedFrom<GameObject>())
            static_cast<GameObject*>(copy)->SupportedMessagesDidChange();
    }

    // Placed after the data, so the move's messages find filled components.
    if (parent != nullptr && !transforms.empty())
        transforms[0].copy->SetParent(parent, Transform::kLocalPositionStays);

    const InstanceID copyID = FindCopy(table, source.GetInstanceID());
    return copyID != 0 ? InstanceIDToObject(copyID, false) : nullptr;
}

Object* InstantiateObjectImpl(Object& source, Transform* parent, const Vector3f& position,
                              const Quaternionf& rotation, CloneRemapTable& table)
{
    Object* copy = CloneObjectImpl(source, parent, table);
    if (copy == nullptr)
        return nullptr;
    AppendCloneSuffix(*copy);
    if (Transform* transform = TransformOf(*copy))
    {
        // A rectangle computes its place from its father once awake; placing it before would
        // measure against a rectangle not yet computed.
        if (AsExactRectTransform(*transform) != nullptr)
            transform->AwakeFromLoad(kDefaultAwakeFromLoad);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return copy;
}

void AwakeAndActivateClones(Object*& result, const CloneRemapTable& table)
{
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    queue.Reserve(static_cast<std::uint32_t>(table.size()));
    InstanceID resultGameObject = 0;
    if (result != nullptr && result->IsDerivedFrom<Transform>())
    {
        const Transform& transform = static_cast<const Transform&>(*result);
        resultGameObject = transform.IsAttached() ? transform.GetGameObject().GetInstanceID() : 0;
    }
    for (const CloneRemapPair& pair : table)
    {
        Object* copy = InstanceIDToObject(pair.copy, false);
        if (copy == nullptr)
            continue;
        copy->SetHideFlags(0);
        queue.Add(copy);
    }
    queue.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad, false);
    if (resultGameObject != 0)
    {
        Object* go = InstanceIDToObject(resultGameObject, false);
        result = go != nullptr ? static_cast<GameObject*>(go)->QueryComponent<Transform>() : nullptr;
    }
}

void CopyWorldTransform(Object& source, Object& copy)
{
    Transform* from = TransformOf(source);
    Transform* to = TransformOf(copy);
    if (from == nullptr || to == nullptr)
        return;
    from->EnsureTransformHierarchy();
    to->EnsureTransformHierarchy();
    const TransformAccess a = from->GetTransformAccess();
    const TransformAccess b = to->GetTransformAccess();
    if (a.hierarchy == nullptr || b.hierarchy == nullptr)
        return;
    // A rectangle's size and world place are read first, and given to the copy's rectangle last.
    RectTransform* fromRect = AsExactRectTransform(*from);
    Vector3f rectWorldPosition;
    Vector2f rectSize;
    if (fromRect != nullptr)
        fromRect->GetRectSizeAndWorldPosition(rectWorldPosition, rectSize);
    Vector3f position;
    Quaternionf rotation;
    GetWorldPositionAndRotation(*a.hierarchy, a.index, position, rotation);
    const Matrix3x3f scale = GetWorldScaleMatrix(*a.hierarchy, a.index);
    SetWorldPositionRotationScale(*b.hierarchy, b.index, position, rotation, scale);
    RectTransform* toRect = AsExactRectTransform(*to);
    if (fromRect != nullptr && toRect != nullptr)
        toRect->RestoreRectSizeAndWorldPosition(rectWorldPosition, rectSize, false);
}

Object* CloneObject(Object& source)
{
    CloneRemapTable table(kMemTempAlloc);
    Object* copy = CloneObjectImpl(source, nullptr, table);
    if (copy != nullptr)
        AppendCloneSuffix(*copy);
    AwakeAndActivateClones(copy, table);
    return copy;
}

Object* CloneObjectWithParent(Object& source, Transform& parent, bool instantiateInWorldSpace)
{
    // A parent on its way out would take the copy with it; the copy becomes a root instead.
    Transform* placeUnder = &parent;
    if (IsParentBeingDestroyed(parent))
    {
        ErrorStringObject(kDestroyedParentMessage, parent.GetGameObject().GetInstanceID());
        placeUnder = nullptr;
    }
    CloneRemapTable table(kMemTempAlloc);
    Object* copy = CloneObjectImpl(source, placeUnder, table);
    if (copy != nullptr)
    {
        AppendCloneSuffix(*copy);
        if (instantiateInWorldSpace)
            CopyWorldTransform(source, *copy);
    }
    AwakeAndActivateClones(copy, table);
    return copy;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneRemapTable table(kMemTempAlloc);
    Object* copy = InstantiateObjectImpl(source, nullptr, position, rotation, table);
    AwakeAndActivateClones(copy, table);
    return copy;
}

Object* InstantiateObjectWithParent(Object& source, Transform& parent, const Vector3f& position,
                                    const Quaternionf& rotation)
{
    Transform* placeUnder = &parent;
    if (IsParentBeingDestroyed(parent))
    {
        ErrorStringObject(kDestroyedParentMessage, parent.GetGameObject().GetInstanceID());
        placeUnder = nullptr;
    }
    CloneRemapTable table(kMemTempAlloc);
    Object* copy = InstantiateObjectImpl(source, placeUnder, position, rotation, table);
    AwakeAndActivateClones(copy, table);
    return copy;
}
