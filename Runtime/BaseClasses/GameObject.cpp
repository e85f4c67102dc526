#include "Runtime/BaseClasses/GameObject.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObjectMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Utilities/Word.h"

TypeInfo GameObject::s_TypeInfo;

namespace
{
const TransformTreeLinks* s_TransformTreeLinks = nullptr;

void InitializeGameObjectClass()
{
    CreateActiveGameObjectLists();
}

void CleanupGameObjectClass()
{
    DestroyActiveGameObjectLists();
}

// Whether the object with this ID is still this object: message receivers may run code that
// destroys it. Objects that never had an ID cannot be checked and count as alive.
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

MessageData EmptyMessageData()
{
    MessageData data = {nullptr, 0, nullptr};
    return data;
}
} // namespace

void ComponentPair::SetComponent(Component* value)
{
    component = value;
    typeIndex = value != nullptr ? value->GetTypeInfo()->typeIndex : kNoTypeIndex;
}

void SetTransformTreeLinks(const TransformTreeLinks* links)
{
    s_TransformTreeLinks = links;
}

const TransformTreeLinks* GetTransformTreeLinks()
{
    return s_TransformTreeLinks;
}

void GameObject::RegisterClass()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    TypeRegistrationRecord record;
    record.base = TypeOf<EditorExtension>();
    record.factory = &ProduceClassObject<GameObject>;
    record.name = "GameObject";
    record.classID = 1;
    record.size = sizeof(GameObject);
    record.storage = &s_TypeInfo;
    record.initializeHook = &InitializeGameObjectClass;
    record.cleanupHook = &CleanupGameObjectClass;
    registry->RegisterClass(&record);
}

GameObject::GameObject(MemLabelIdentifier label)
    : EditorExtension(label), m_Component(label), m_SceneCullingMask(kDefaultSceneCullingMask), m_Layer(0),
      m_Tag(0), m_IsActive(0), m_IsActiveCached(kActiveNotComputed), m_ActivationState(0),
      m_SupportedMessages(0)
{
    m_ActiveGONode.owner = this;
}

GameObject::~GameObject()
{
    m_ActiveGONode.Unlink();
    m_Name.Release();
}

void GameObject::AwakeFromLoad(int awakeMode)
{
    if (awakeMode == kDidLoadFromDisk)
        m_IsActiveCached = kActiveNotComputed;
    UpdateSupportedMessages();
    m_ActiveGONode.Unlink();
    if (IsActiveInHierarchy())
        LinkIntoActiveList();
}

void GameObject::Reset()
{
    m_Layer = 0;
    m_Tag = 0;
    m_SceneCullingMask = kDefaultSceneCullingMask;
}

const char* GameObject::GetName() const
{
    // A failed allocation leaves the constant string null; callers rely on a text.
    const char* name = m_Name.c_str();
    return name != nullptr ? name : "";
}

void GameObject::SetName(const char* name)
{
    m_Name.AssignWithLabel(name != nullptr ? name : "", GetMemoryLabel());
}

void GameObject::SetHideFlags(int flags)
{
    Object::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SetHideFlags(flags);
    }
}

Component* GameObject::FindComponentOfType(const TypeInfo* type) const
{
    const std::uint32_t first = type->typeIndex;
    const std::uint32_t count = type->descendantCount;
    for (const ComponentPair& pair : m_Component)
    {
        // A null entry's all-ones index lies outside every range.
        if (pair.typeIndex - first < count)
            return pair.component;
    }
    return nullptr;
}

Component* GameObject::FindComponentOfExactType(const TypeInfo* type) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.typeIndex == type->typeIndex && pair.component != nullptr)
            return pair.component;
    }
    return nullptr;
}

Component* GameObject::GetComponentPtrAtIndex(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Component.size())
        return nullptr;
    return m_Component[static_cast<size_t>(index)].component;
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return static_cast<int>(i);
    }
    return -1;
}

bool GameObject::AddComponentInternal(Component* component)
{
    if (!m_Component.push_back(ComponentPair::FromComponent(component)))
    {
        ErrorStringObject("The component list of the game object could not grow.", GetInstanceID());
        return false;
    }
    AttachComponent(component);
    return true;
}

bool GameObject::InsertComponentAtFront(Component* component)
{
    if (m_Component.insert(m_Component.begin(), ComponentPair::FromComponent(component)) == nullptr)
    {
        ErrorStringObject("The component list of the game object could not grow.", GetInstanceID());
        return false;
    }
    AttachComponent(component);
    return true;
}

void GameObject::AttachComponent(Component* component)
{
    component->m_GameObject = this;
    component->SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
    component->AwakeFromLoad(IsActiveInHierarchy() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Component.size())
    {
        ErrorStringObject(FormatString("Cannot remove component %d of a game object with %d components.",
                                       index, GetComponentCount())
                              .c_str(),
                          GetInstanceID());
        return;
    }
    Component* removed = m_Component[static_cast<size_t>(index)].component;
    m_Component.erase(m_Component.begin() + index, m_Component.begin() + index + 1);
    if (removed != nullptr)
        removed->m_GameObject = nullptr;

    MessageData data = {TypeOf<Component>(), reinterpret_cast<std::uintptr_t>(removed), nullptr};
    const InstanceID id = GetInstanceID();
    SendMessageAny(kOnDidRemoveComponent, data);
    if (IsStillAlive(id, this))
        UpdateSupportedMessages();
}

void GameObject::UpdateSupportedMessages()
{
    const std::uint32_t oldMask = m_SupportedMessages;
    m_SupportedMessages = 0;
    if ((m_ActivationState & kDestroying) != 0)
        return;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            m_SupportedMessages |= pair.component->GetSupportedMessageMask();
    }
    if (m_SupportedMessages == oldMask)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SupportedMessageMaskChanged(m_SupportedMessages);
    }
}

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if ((GetDisallowFlags() & kDisallowSendMessage) != 0)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate");

    const MessageHandler& handler = GetMessageHandler();
    const InstanceID id = GetInstanceID();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const ComponentPair pair = m_Component[i];
        if (pair.component == nullptr || !handler.HasMessageCallback(pair.typeIndex, message.messageID))
            continue;
        handler.HandleMessage(pair.component, pair.typeIndex, message.messageID, data);
        if (!IsStillAlive(id, this))
            return;
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    const MessageHandler& handler = GetMessageHandler();
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr && handler.HasMessageCallback(pair.typeIndex, message.messageID) &&
            handler.CanHandleMessage(pair.component, pair.typeIndex, message))
            return true;
    }
    return false;
}

Component* GameObject::GetTransformComponent() const
{
    if (s_TransformTreeLinks == nullptr)
        return nullptr;
    return FindComponentOfType(s_TransformTreeLinks->transformType);
}

GameObject* GameObject::GetParentGameObject() const
{
    Component* transform = GetTransformComponent();
    return transform != nullptr ? s_TransformTreeLinks->getParentGameObject(*transform) : nullptr;
}

bool GameObject::IsActiveInHierarchy()
{
    if (m_IsActiveCached != kActiveNotComputed)
        return m_IsActiveCached != 0;
    return ComputeActiveInHierarchy();
}

bool GameObject::ComputeActiveInHierarchy()
{
    // Walks up instead of recursing, so deep trees cannot exhaust the stack: the first pass stores
    // each visited object's own state and finds the answer; the second stores the answer in every
    // object that took it from its parent.
    GameObject* current = this;
    bool result = false;
    int inheriting = 0;
    for (;;)
    {
        const bool own = current->m_IsActive != 0 && !current->IsPersistent();
        current->m_IsActiveCached = own ? 1 : 0;
        GameObject* parent = current->GetParentGameObject();
        if (parent == nullptr || !own)
        {
            result = own;
            break;
        }
        ++inheriting;
        if (parent->m_IsActiveCached != kActiveNotComputed)
        {
            result = parent->m_IsActiveCached != 0;
            break;
        }
        current = parent;
    }
    current = this;
    for (int i = 0; i < inheriting; ++i)
    {
        current->m_IsActiveCached = result ? 1 : 0;
        current = current->GetParentGameObject();
    }
    return result;
}

bool GameObject::IsSelfAndAncestorsActive() const
{
    const GameObject* current = this;
    for (;;)
    {
        if (current->m_IsActive == 0)
            return false;
        const GameObject* parent = current->GetParentGameObject();
        if (parent == nullptr)
            return true;
        current = parent;
    }
}

void GameObject::SetLayer(int layer)
{
    if (static_cast<unsigned>(layer) >= 32u)
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = static_cast<std::uint32_t>(layer);
    MessageData data = EmptyMessageData();
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::SetTag(int tag)
{
    m_Tag = static_cast<std::uint16_t>(tag);
    m_ActiveGONode.Unlink();
    if (IsActiveInHierarchy())
        LinkIntoActiveList();
    MessageData data = EmptyMessageData();
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::CopyBasicProperties(GameObject* destination) const
{
    destination->m_Layer = m_Layer;
    destination->m_Tag = m_Tag;
    destination->m_IsActive = m_IsActive;
    destination->m_Name.Assign(m_Name);
    destination->m_IsActiveCached = kActiveNotComputed;
}

void GameObject::WillDestroyGameObject()
{
    // Or-ed in, so an activation pass in progress keeps its guard bits.
    m_ActivationState |= kDestroying;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->WillDestroyComponent();
    }
}

void GameObject::LinkIntoActiveList()
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return;
    m_ActiveGONode.InsertBefore(m_Tag != 0 ? lists->tagged : lists->untagged);
}

void GameObject::MarkDependencies(UnusedAssetReferenceVisitor& state) const
{
    for (const ComponentPair& pair : m_Component)
        MarkObjectPointerReachable(pair.component, state);
}

Component* AddComponentUnchecked(GameObject& go, const TypeInfo* type)
{
    if (type == nullptr || !type->IsDerivedFrom(TypeOf<Component>()))
    {
        ErrorStringObject(FormatString("Cannot add '%s' to a game object: it is not a component class.",
                                       type != nullptr ? type->name : "null")
                              .c_str(),
                          go.GetInstanceID());
        return nullptr;
    }
    Object* made = ProduceObject(type, 0, kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
        return nullptr;
    Component* component = static_cast<Component*>(made);
    component->Reset();
    if (!go.AddComponentInternal(component))
    {
        DeleteObject(component);
        return nullptr;
    }
    component->Reset();
    component->ResetFromOwner();
    component->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

int CountDerivedComponents(const GameObject& go, const TypeInfo* type)
{
    int count = 0;
    for (const ComponentPair& pair : go.GetComponentContainer())
    {
        if (pair.typeIndex - type->typeIndex < type->descendantCount)
            ++count;
    }
    return count;
}

void DeleteGameObjectUnlocked(GameObject& go)
{
    InstanceIdMap::AutoLock lock;
    dynamic_array<ComponentPair>& components = go.GetComponentContainer();
    for (size_t i = 0; i < components.size(); ++i)
        DeleteObjectUnlocked(components[i].component);
    components.clear();
    DeleteObjectUnlocked(&go);
}
