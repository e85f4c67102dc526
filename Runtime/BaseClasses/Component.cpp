#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Utilities/Word.h"

TypeInfo Component::s_TypeInfo;

void Component::RegisterClass()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    TypeRegistrationRecord record;
    record.base = TypeOf<EditorExtension>();
    record.factory = &ProduceClassObject<Component>;
    record.name = "Component";
    record.namespaceName = "Moxel";
    record.classID = 2;
    record.size = sizeof(Component);
    record.storage = &s_TypeInfo;
    registry->RegisterClass(&record);
}

const char* Component::GetName() const
{
    if (m_GameObject != nullptr)
        return m_GameObject->GetName();
    return GetTypeInfo()->name;
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::SetEnabled(bool enabled)
{
    (void)enabled;
    WarningString(FormatString("Component of class '%s' does not support SetEnabled calls. Do not call "
                               "SetEnabled on this class.",
                               GetTypeInfo()->name)
                      .c_str());
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(message, data);
}

void Component::InvokeMessage(const MessageIdentifier& message, MessageData& data)
{
    const std::uint32_t typeIndex = GetTypeInfo()->typeIndex;
    const MessageHandler& handler = GetMessageHandler();
    if (handler.HasMessageCallback(typeIndex, message.messageID))
        handler.HandleMessage(this, typeIndex, message.messageID, data);
}

void Component::MarkDependencies(UnusedAssetReferenceVisitor& state) const
{
    MarkInstanceIDReachable(m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0, state);
}
