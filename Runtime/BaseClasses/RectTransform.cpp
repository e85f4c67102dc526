#include "Runtime/BaseClasses/RectTransform.h"

#include <cstring>
#include <type_traits>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/RectTransformAnimationBinding.h"
#include "Runtime/BaseClasses/TransformMessages.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

MessageIdentifier kOnRectTransformDimensionsChange;
MessageIdentifier kOnRectTransformRemoved;

namespace
{
constexpr ClassID kRectTransformClassID = 224;
// The manager-context slot of the scripting manager.
constexpr std::int32_t kMonoManagerSlot = 5;
// Carried by every stored Vector2f field.
constexpr TransferMetaFlags kVector2MetaFlags = 0x200000;
constexpr int kRectCausedPositionChange = kPositionChanged | kLoadedChanged;

const RectTransformSpriteQueries* s_SpriteQueries = nullptr;
RectTransformReapplyDrivenPropertiesHandler s_ReapplyDrivenProperties = nullptr;

struct RegisterRectTransformMessages
{
    RegisterRectTransformMessages()
    {
        RegisterMessageIdentifier(&kOnRectTransformDimensionsChange, "OnRectTransformDimensionsChange",
                                  MessageIdentifier::kSendToScripts, nullptr, nullptr);
        RegisterMessageIdentifier(&kOnRectTransformRemoved, "OnRectTransformRemoved",
                                  MessageIdentifier::kSendToScripts, nullptr, nullptr);
    }
} s_RegisterRectTransformMessages;

void RegisterRectTransformFactoryEntry(void*)
{
    RectTransform::RegisterFactory();
}

void RemoveRectTransformFactoryEntry(void*)
{
    AttachCoreClassFactory(kRectTransformClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_RectTransformFactoryEntry(&RegisterRectTransformFactoryEntry,
                                                                &RemoveRectTransformFactoryEntry);

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Whether the object with this ID is still this object: receivers of messages may destroy it.
bool IsStillAlive(InstanceID id, const Object* object)
{
    if (id == 0)
        return true;
    const InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return false;
    InstanceIdMap::iterator found = map->Find(id);
    return found != map->end() && found->value == object;
}

bool RectDiffers(const Rectf& a, const Rectf& b)
{
    // Exact comparison: NaN always differs.
    return !(a.x == b.x) || !(a.y == b.y) || !(a.width == b.width) || !(a.height == b.height);
}

void ReceiveTransformChanged(Object* receiver, std::int32_t, MessageData& data)
{
    static_cast<RectTransform*>(receiver)->OnTransformChanged(static_cast<int>(data.data));
}
} // namespace

bool RectValuesApproximatelyEqual(float a, float b)
{
    const std::uint32_t bitsA = FloatBits(a);
    const std::uint32_t bitsB = FloatBits(b);
    if ((bitsA ^ bitsB) & 0x80000000u)
        return a == b;
    const std::uint32_t difference = bitsA > bitsB ? bitsA - bitsB : bitsB - bitsA;
    return difference <= 10;
}

bool RectValuesApproximatelyEqual(const Vector2f& a, const Vector2f& b)
{
    return RectValuesApproximatelyEqual(a.x, b.x) && RectValuesApproximatelyEqual(a.y, b.y);
}

RectTransform::RectTransform(MemLabelIdentifier label)
    : Transform(label), m_CachedRect(), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f),
      m_AnchoredPosition(0.0f, 0.0f), m_SizeDelta(100.0f, 100.0f), m_Pivot(0.5f, 0.5f), m_RectDirty(true)
{
}

RectTransform::~RectTransform() = default;

bool RectTransform::RegisterFactory()
{
    return AttachCoreClassHooks(kRectTransformClassID, &RectTransform::InitializeClass, nullptr,
                                &RectTransform::CleanupClass) &&
           AttachCoreClassFactory(kRectTransformClassID, &ProduceClassObject<RectTransform>,
                                  static_cast<std::int32_t>(sizeof(RectTransform)));
}

void RectTransform::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<RectTransform>(), kOnTransformChanged,
                                                &ReceiveTransformChanged, GetNonObjectType(100000));
    RegisterRenamedField("RectTransform", "m_Position", "m_AnchoredPosition");
    RegisterAnimationBinding();
}

void RectTransform::CleanupClass()
{
    UnregisterAnimationBinding();
}

void RectTransform::Reset()
{
    Super::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_RectDirty = true;
}

void RectTransform::DidReplaceTransform()
{
    m_RectDirty = true;
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    ResetFromOwner();
}

void SetRectTransformReapplyDrivenPropertiesHandler(RectTransformReapplyDrivenPropertiesHandler handler)
{
    s_ReapplyDrivenProperties = handler;
}

void SetRectTransformSpriteQueries(const RectTransformSpriteQueries* queries)
{
    s_SpriteQueries = queries;
}

void RectTransform::ResetFromOwner()
{
    GameObject* go = GetGameObjectPtr();
    InstanceID spriteID = 0;
    if (go == nullptr || s_SpriteQueries == nullptr || !s_SpriteQueries->findRendererSprite(*go, spriteID))
        return;
    Vector2f size;
    if (spriteID == 0 || !s_SpriteQueries->getSpriteSize(spriteID, size))
    {
        const Vector2f unit(1.0f, 1.0f);
        if (!RectValuesApproximatelyEqual(m_SizeDelta, unit))
        {
            m_SizeDelta = unit;
            UpdateRectTransform(true);
        }
        return;
    }
    const InstanceID id = GetInstanceID();
    if (!RectValuesApproximatelyEqual(m_SizeDelta, size))
    {
        m_SizeDelta = size;
        UpdateRectTransform(true);
        if (!IsStillAlive(id, this))
            return;
    }
    if (size.x == 0.0f || size.y == 0.0f)
        return;
    // The sprite renderer's message receivers may have destroyed the sprite.
    Vector2f corner;
    if (!s_SpriteQueries->getSpriteBoundsMin(spriteID, corner))
        return;
    const Vector2f pivot(-corner.x / size.x, -corner.y / size.y);
    if (!RectValuesApproximatelyEqual(m_Pivot, pivot))
    {
        m_Pivot = pivot;
        UpdateRectTransform(true);
    }
}

void RectTransform::AwakeFromLoad(int awakeMode)
{
    const InstanceID id = GetInstanceID();
    Super::AwakeFromLoad(awakeMode);
    if (!IsStillAlive(id, this))
        return;
    const bool notify =
        (awakeMode & (1 | kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad)) == 0;
    UpdateRectTransform(notify);
    if (notify && IsStillAlive(id, this) && IsManagerLoaded(kMonoManagerSlot))
        SendReapplyDrivenProperties();
}

void RectTransform::Deactivate(int operation)
{
    const InstanceID id = GetInstanceID();
    Super::Deactivate(operation);
    if (operation == 1 && IsStillAlive(id, this))
    {
        MessageData none = {nullptr, 0, nullptr};
        BroadcastMessage(kOnRectTransformRemoved, none);
    }
    if (IsStillAlive(id, this) && IsManagerLoaded(kMonoManagerSlot))
        SendReapplyDrivenProperties();
}

Rectf RectTransform::GetParentRect()
{
    Transform* father = GetParent();
    if (father == nullptr || !father->IsDerivedFrom<RectTransform>())
        return Rectf();
    auto* rectFather = static_cast<RectTransform*>(father);
    if (rectFather->m_RectDirty)
        rectFather->UpdateRectTransform(false);
    return rectFather->m_CachedRect;
}

RectTransform::ParentSpaceRect RectTransform::ComputeRectInParentSpace()
{
    const Rectf parent = GetParentRect();
    ParentSpaceRect result;
    const float ax = m_AnchorMin.x * parent.width + parent.x;
    const float ay = m_AnchorMin.y * parent.height + parent.y;
    result.size.x = (parent.width * m_AnchorMax.x + parent.x) - ax + m_SizeDelta.x;
    result.size.y = (parent.height * m_AnchorMax.y + parent.y) - ay + m_SizeDelta.y;
    result.min.x = ax + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    result.min.y = ay + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    return result;
}

Vector2f RectTransform::ComputePivotPosition()
{
    const ParentSpaceRect r = ComputeRectInParentSpace();
    return Vector2f(r.size.x * m_Pivot.x + r.min.x, r.size.y * m_Pivot.y + r.min.y);
}

Rectf RectTransform::ComputeRect()
{
    const ParentSpaceRect r = ComputeRectInParentSpace();
    Rectf rect;
    rect.x = -r.size.x * m_Pivot.x;
    rect.y = -r.size.y * m_Pivot.y;
    rect.width = r.size.x;
    rect.height = r.size.y;
    return rect;
}

Vector3f RectTransform::ComputeLocalPosition()
{
    const Vector2f p = ComputePivotPosition();
    return Vector3f(p.x, p.y, GetLocalPosition().z);
}

int RectTransform::UpdateRect()
{
    const ParentSpaceRect r = ComputeRectInParentSpace();
    const Vector2f p(r.size.x * m_Pivot.x + r.min.x, r.size.y * m_Pivot.y + r.min.y);
    int bits = 0;
    const Vector3f local = GetLocalPosition();
    if (!(p.x == local.x) || !(p.y == local.y))
    {
        SetLocalPositionNoDispatch(Vector3f(p.x, p.y, local.z));
        bits |= kLocalPositionChangedBit;
    }
    Rectf rect;
    rect.x = -r.size.x * m_Pivot.x;
    rect.y = -r.size.y * m_Pivot.y;
    rect.width = r.size.x;
    rect.height = r.size.y;
    if (RectDiffers(rect, m_CachedRect))
    {
        m_CachedRect = rect;
        bits |= kRectChangedBit;
    }
    m_RectDirty = false;
    return bits;
}

void RectTransform::UpdateRectTransform(bool notify)
{
    UpdateRectTransformWithRect(notify, nullptr);
}

void RectTransform::UpdateRectTransformWithRect(bool notify, const Rectf* rect)
{
    const InstanceID id = GetInstanceID();
    if (rect == nullptr)
    {
        const int bits = UpdateRect();
        if ((bits & kLocalPositionChangedBit) != 0 && notify)
        {
            MarkChanged(kRectCausedPositionChange);
            if (!IsStillAlive(id, this))
                return;
        }
        if ((bits & kRectChangedBit) == 0)
            return;
    }
    else
    {
        if (!RectDiffers(*rect, m_CachedRect))
            return;
        m_CachedRect = *rect;
    }

    // The children are taken by ID before any is updated: their messages may run code that
    // changes this list or destroys any of them.
    struct ChildEntry
    {
        RectTransform* child;
        InstanceID id;
    };
    dynamic_array<ChildEntry> children(kMemTempAlloc);
    for (std::size_t i = 0; i < GetChildrenCount(); ++i)
    {
        Transform* child = GetChild(i);
        if (child != nullptr && child->IsDerivedFrom<RectTransform>())
            children.push_back(ChildEntry{static_cast<RectTransform*>(child), child->GetInstanceID()});
    }
    for (const ChildEntry& entry : children)
    {
        if (IsStillAlive(entry.id, entry.child))
            entry.child->UpdateRectTransform(notify);
        if (!IsStillAlive(id, this))
            return;
    }
    if (notify)
    {
        MessageData none = {nullptr, 0, nullptr};
        SendMessageAny(kOnRectTransformDimensionsChange, none);
    }
}

const Rectf& RectTransform::GetRect()
{
    if (m_RectDirty)
        UpdateRectTransform(false);
    return m_CachedRect;
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    if (RectValuesApproximatelyEqual(value, m_AnchorMin))
        return;
    m_AnchorMin = value;
    UpdateRectTransformWithRect(true, nullptr);
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    if (RectValuesApproximatelyEqual(value, m_AnchorMax))
        return;
    m_AnchorMax = value;
    UpdateRectTransformWithRect(true, nullptr);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    if (RectValuesApproximatelyEqual(value, m_AnchoredPosition))
        return;
    m_AnchoredPosition = value;
    UpdateRectTransformWithRect(true, nullptr);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    if (RectValuesApproximatelyEqual(value, m_SizeDelta))
        return;
    m_SizeDelta = value;
    UpdateRectTransformWithRect(true, nullptr);
}

void RectTransform::SetPivot(const Vector2f& value)
{
    if (RectValuesApproximatelyEqual(value, m_Pivot))
        return;
    m_Pivot = value;
    UpdateRectTransformWithRect(true, nullptr);
}

void RectTransform::OnTransformChanged(int flags)
{
    if ((flags & kParentChanged) != 0)
    {
        UpdateRectTransform(true);
        return;
    }
    if ((flags & kPositionChanged) == 0 || (flags & (kLoadedChanged | kSiblingOrderChanged)) != 0)
        return;
    const Vector3f local = GetLocalPosition();
    const ParentSpaceRect r = ComputeRectInParentSpace();
    const Vector2f anchored(local.x + m_AnchoredPosition.x - (r.size.x * m_Pivot.x + r.min.x),
                            local.y + m_AnchoredPosition.y - (r.size.y * m_Pivot.y + r.min.y));
    if (RectValuesApproximatelyEqual(anchored, m_AnchoredPosition))
        return;
    m_AnchoredPosition = anchored;
    UpdateRectTransform(true);
}

RectTransform* AsExactRectTransform(Transform& transform)
{
    return transform.GetTypeInfo() == TypeOf<RectTransform>() ? static_cast<RectTransform*>(&transform) : nullptr;
}

void RectTransform::GetRectSizeAndWorldPosition(Vector3f& worldPosition, Vector2f& size)
{
    const Rectf& rect = GetRect();
    size = Vector2f(rect.width, rect.height);
    worldPosition = GetPosition();
}

void RectTransform::RestoreRectSizeAndWorldPosition(const Vector3f& worldPosition, const Vector2f& size,
                                                    bool notify)
{
    const ParentSpaceRect r = ComputeRectInParentSpace();
    m_SizeDelta = Vector2f(size.x - r.size.x + m_SizeDelta.x, size.y - r.size.y + m_SizeDelta.y);
    UpdateRect();
    const Vector3f current = GetPosition();
    const Vector3f d(worldPosition.x - current.x, worldPosition.y - current.y, worldPosition.z - current.z);
    Transform* space = GetParent() != nullptr ? GetParent() : this;
    const Matrix4x4f m = space->GetWorldToLocalMatrix();
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    UpdateRectTransform(notify);
}

void RectTransform::GetLocalCorners(Vector3f corners[4])
{
    const Rectf& r = GetRect();
    corners[0] = Vector3f(r.x, r.y, 0.0f);
    corners[1] = Vector3f(r.x, r.y + r.height, 0.0f);
    corners[2] = Vector3f(r.x + r.width, r.y + r.height, 0.0f);
    corners[3] = Vector3f(r.x + r.width, r.y, 0.0f);
}

void RectTransform::GetWorldCorners(Vector3f corners[4])
{
    GetLocalCorners(corners);
    for (int i = 0; i < 4; ++i)
        corners[i] = TransformPoint(corners[i]);
}

void RectTransform::SendReapplyDrivenProperties()
{
    const ScriptingObjectPtr wrapper = GetScriptingHandle().Resolve();
    if (wrapper != nullptr && s_ReapplyDrivenProperties != nullptr)
        s_ReapplyDrivenProperties(wrapper);
}

template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return;
    transfer.Transfer(m_AnchorMin, "m_AnchorMin", kVector2MetaFlags);
    transfer.Transfer(m_AnchorMax, "m_AnchorMax", kVector2MetaFlags);
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition", kVector2MetaFlags);
    transfer.Transfer(m_SizeDelta, "m_SizeDelta", kVector2MetaFlags);
    transfer.Transfer(m_Pivot, "m_Pivot", kVector2MetaFlags);
    if constexpr (TransferFunction::IsReading())
        m_RectDirty = true;
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(RectTransform)
