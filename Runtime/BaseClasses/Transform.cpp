#include "Runtime/BaseClasses/Transform.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformMessages.h"
#include "Runtime/BaseClasses/TransformSlot.h"
#include "Runtime/BaseClasses/TransformSlotOperations.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr ClassID kTransformClassID = 4;

std::int32_t s_HasChangedSystem = -1;

GameObject* TransformParentGameObject(Component& transform)
{
    Transform* father = static_cast<Transform&>(transform).GetParent();
    return father != nullptr ? father->GetGameObjectPtr() : nullptr;
}

std::size_t TransformChildCount(Component& transform)
{
    return static_cast<Transform&>(transform).GetChildrenCount();
}

GameObject* TransformChildGameObject(Component& transform, std::size_t index)
{
    Transform* child = static_cast<Transform&>(transform).GetChild(index);
    return child != nullptr ? child->GetGameObjectPtr() : nullptr;
}

const TransformTreeLinks& GetTreeLinks()
{
    static const TransformTreeLinks links = {TypeOf<Transform>(), &TransformParentGameObject,
                                             &TransformChildCount, &TransformChildGameObject};
    return links;
}

bool ReplaceTransformSlot(GameObject& go, Component& newTransform)
{
    if (!newTransform.IsDerivedFrom<Transform>())
    {
        ErrorStringObject("Only a transform can take the place of a game object's transform",
                          go.GetInstanceID());
        return false;
    }
    return ReplaceTransformComponent(go, static_cast<Transform&>(newTransform));
}

void DetachTransformForDestruction(Component& transform)
{
    if (transform.IsDerivedFrom<Transform>())
        static_cast<Transform&>(transform).DetachForDestruction(true);
}

// What adding and destroying components ask of the transform tree.
const TransformSlotOperations s_SlotOperations = {&ReplaceTransformSlot, &DetachTransformForDestruction};

// After the change dispatch (order -2) exists and before it goes.
void InitializeTransformClassCallback(void*)
{
    Transform::RegisterFactory();
    Transform::InitializeClass();
}

void CleanupTransformClassCallback(void*)
{
    Transform::CleanupClass();
    AttachCoreClassFactory(kTransformClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_TransformClassInitializer(&InitializeTransformClassCallback,
                                                                &CleanupTransformClassCallback, -1);
} // namespace

Transform::Transform(MemLabelIdentifier label)
    : Component(label), m_TransformAccess{nullptr, 0xFFFFFFFFu}, m_LocalRotation(Quaternionf::Identity()),
      m_LocalPosition(0.0f, 0.0f, 0.0f), m_LocalScale(1.0f, 1.0f, 1.0f), m_Children(label), m_Father(nullptr),
      m_Scene(nullptr), m_WalkMark(0)
{
    m_SceneRootNode.owner = this;
}

Transform::~Transform() = default;

bool Transform::RegisterFactory()
{
    return AttachCoreClassFactory(kTransformClassID, &ProduceClassObject<Transform>,
                                  static_cast<std::int32_t>(sizeof(Transform)));
}

void Transform::InitializeClass()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch != nullptr && s_HasChangedSystem < 0)
    {
        s_HasChangedSystem = dispatch->RegisterSystem(TransformChangeDispatch::kInterestedInPosition |
                                                      TransformChangeDispatch::kInterestedInRotation |
                                                      TransformChangeDispatch::kInterestedInScale);
        if (s_HasChangedSystem >= 0)
            dispatch->SetNonQueuedSystem(s_HasChangedSystem);
    }
    SetTransformTreeLinks(&GetTreeLinks());
    SetTransformSlotOperations(&s_SlotOperations);
}

void Transform::CleanupClass()
{
    if (GetTransformTreeLinks() == &GetTreeLinks())
        SetTransformTreeLinks(nullptr);
    if (GetTransformSlotOperations() == &s_SlotOperations)
        SetTransformSlotOperations(nullptr);
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch != nullptr)
        dispatch->UnregisterSystem(&s_HasChangedSystem);
    s_HasChangedSystem = -1;
}

std::uint32_t GetHasChangedSystemMask()
{
    return s_HasChangedSystem >= 0 ? 1u << s_HasChangedSystem : 0u;
}

void Transform::CleanupBeforeDelete()
{
    if (m_Father == nullptr)
        m_SceneRootNode.Unlink();
    if (m_TransformAccess.hierarchy != nullptr && m_TransformAccess.index == 0)
        DestroyTransformHierarchy(m_TransformAccess.hierarchy);
    m_TransformAccess.hierarchy = nullptr;
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::Identity();
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
}

namespace
{
std::uint32_t TransformChangedMessageBit()
{
    const std::int32_t id = kOnTransformChanged.messageID;
    return id >= 0 && id < 32 ? 1u << id : 0u;
}
} // namespace

std::uint32_t Transform::GetSupportedMessageMask() const
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->WillHandleMessage(kOnTransformChanged))
        return 0;
    return TransformChangedMessageBit();
}

void Transform::SupportedMessageMaskChanged(std::uint32_t newMask)
{
    TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    if (hierarchy == nullptr)
        return;
    const std::uint32_t bit = TransformChangedMessageBit();
    hierarchy->SetTransformChangedInterest(m_TransformAccess.index, bit != 0 && (newMask & bit) != 0);
}

bool Transform::GetHasChanged() const
{
    const TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    if (hierarchy == nullptr)
        return false;
    return (hierarchy->systemChanged[m_TransformAccess.index] & GetHasChangedSystemMask()) != 0;
}

void Transform::SetHasChanged(bool changed)
{
    TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    if (hierarchy == nullptr)
        return;
    const std::uint32_t mask = GetHasChangedSystemMask();
    if (changed)
    {
        hierarchy->systemChanged[m_TransformAccess.index] |= mask;
        hierarchy->combinedSystemChanged |= mask;
    }
    else
    {
        hierarchy->systemChanged[m_TransformAccess.index] &= ~mask;
    }
}
