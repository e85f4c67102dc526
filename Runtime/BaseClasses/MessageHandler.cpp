#include "Runtime/BaseClasses/MessageHandler.h"

#include <algorithm>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
MessageHandler s_MessageHandler;

void ReportError(const core::string& message)
{
    ReportLogMessage(message.c_str(), 0, "", 0, kLogModeError, 0, 0, 0);
}

bool MessageGoesToScripts(const MessageIdentifier& message)
{
    return (message.options & MessageIdentifier::kSendToScripts) != 0;
}
} // namespace

MessageHandler& GetMessageHandler()
{
    return s_MessageHandler;
}

MessageHandlerEntry::MessageHandlerEntry()
    : m_Handlers(kMemPermanent), m_ParameterTypes(kMemPermanent), m_ScriptHandler(nullptr),
      m_ScriptCanHandle(nullptr)
{
}

bool MessageHandlerEntry::RegisterCallback(std::int32_t messageID, MessageHandlerFunction handler,
                                           const TypeInfo* parameterType)
{
    if (messageID < 0)
        return false;
    const size_t needed = static_cast<size_t>(messageID) + 1;
    if (m_Handlers.size() < needed &&
        !(m_Handlers.resize(needed, nullptr) && m_ParameterTypes.resize(needed, nullptr)))
        return false;
    m_Handlers[messageID] = handler;
    m_ParameterTypes[messageID] = parameterType;
    return true;
}

void MessageHandlerEntry::SetScriptCallbacks(MessageHandlerFunction scriptHandler,
                                             ScriptCanHandleMessageFunction canHandle)
{
    m_ScriptHandler = scriptHandler;
    m_ScriptCanHandle = canHandle;
}

void MessageHandlerEntry::InheritFrom(const MessageHandlerEntry& base)
{
    const size_t length = std::max(m_Handlers.size(), base.m_Handlers.size());
    if (m_Handlers.size() < length &&
        !(m_Handlers.resize(length, nullptr) && m_ParameterTypes.resize(length, nullptr)))
        return;
    for (size_t k = 0; k < base.m_Handlers.size(); ++k)
    {
        if (m_Handlers[k] == nullptr)
        {
            m_Handlers[k] = base.m_Handlers[k];
            m_ParameterTypes[k] = base.m_ParameterTypes[k];
        }
    }
    if (m_ScriptHandler == nullptr)
    {
        m_ScriptHandler = base.m_ScriptHandler;
        m_ScriptCanHandle = base.m_ScriptCanHandle;
    }
}

MessageHandlerFunction MessageHandlerEntry::GetCallback(std::int32_t messageID) const
{
    if (messageID < 0 || static_cast<size_t>(messageID) >= m_Handlers.size())
        return nullptr;
    return m_Handlers[messageID];
}

const TypeInfo* MessageHandlerEntry::GetParameterType(std::int32_t messageID) const
{
    if (messageID < 0 || static_cast<size_t>(messageID) >= m_ParameterTypes.size())
        return nullptr;
    return m_ParameterTypes[messageID];
}

bool MessageHandlerEntry::HasCallback(const MessageIdentifier& message) const
{
    return GetCallback(message.messageID) != nullptr ||
           (m_ScriptHandler != nullptr && MessageGoesToScripts(message));
}

MessageHandler::MessageHandler()
    : m_Registry(nullptr), m_RootType(nullptr), m_Handled(kMemPermanent), m_Entries(kMemPermanent),
      m_TypeCount(0), m_MessageCount(0)
{
}

void MessageHandler::Initialize(TypeRegistry* registry, const TypeInfo* rootType)
{
    m_Registry = registry;
    m_RootType = rootType;
    AssignMessageIDs();
}

MessageHandlerEntry* MessageHandler::EntryForRegistration(const TypeInfo* type)
{
    if (type == nullptr || type->typeIndex >= RuntimeTypeArray::kMaxRuntimeTypes)
    {
        ReportError(
            FormatString("Message handlers of the class %s were refused: the class has no type index.",
                         type != nullptr ? type->name : "null"));
        return nullptr;
    }
    size_t count = type->typeIndex + 1;
    if (m_RootType != nullptr && m_RootType->typeIndex < RuntimeTypeArray::kMaxRuntimeTypes)
        count = std::max<size_t>(count, m_RootType->typeIndex + m_RootType->descendantCount);
    if (m_Entries.size() < count && !m_Entries.resize(count))
        return nullptr;
    return &m_Entries[type->typeIndex];
}

bool MessageHandler::RegisterMessageCallback(const TypeInfo* type, const MessageIdentifier& message,
                                             MessageHandlerFunction handler, const TypeInfo* parameterType)
{
    if (message.messageID < 0)
    {
        ReportError(FormatString("The handler of the message %s was refused: messages are not numbered yet.",
                                 message.messageName));
        return false;
    }
    MessageHandlerEntry* entry = EntryForRegistration(type);
    return entry != nullptr && entry->RegisterCallback(message.messageID, handler, parameterType);
}

bool MessageHandler::SetScriptMessageCallbacks(const TypeInfo* type, MessageHandlerFunction scriptHandler,
                                               ScriptCanHandleMessageFunction canHandle)
{
    MessageHandlerEntry* entry = EntryForRegistration(type);
    if (entry == nullptr)
        return false;
    entry->SetScriptCallbacks(scriptHandler, canHandle);
    return true;
}

void MessageHandler::ResolveCallbacks()
{
    const RuntimeTypeArray& types = GetRuntimeTypes();
    for (size_t i = 0; i < m_Entries.size() && i < types.count; ++i)
    {
        const TypeInfo* type = types.types[i];
        if (type == nullptr)
            continue;
        for (const TypeInfo* base = type->base; base != nullptr; base = base->base)
        {
            if (base->typeIndex < m_Entries.size())
                m_Entries[i].InheritFrom(m_Entries[base->typeIndex]);
        }
    }

    const MessageIdentifierList* messages = GetMessageIdentifierList();
    const size_t messageCount = messages != nullptr ? messages->size() : 0;
    const size_t bitCount = m_Entries.size() * messageCount;
    if (!m_Handled.resize((bitCount + 31) / 32, 0u))
    {
        m_TypeCount = 0;
        m_MessageCount = 0;
        return;
    }
    m_TypeCount = static_cast<std::int32_t>(m_Entries.size());
    m_MessageCount = static_cast<std::int32_t>(messageCount);

    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const MessageHandlerEntry& entry = m_Entries[i];
        for (size_t j = 0; j < messageCount; ++j)
        {
            const MessageIdentifier& message = *(*messages)[j];
            bool handles = entry.HasCallback(message);
            const TypeInfo* declared = entry.GetParameterType(static_cast<std::int32_t>(j));
            if (handles && declared != nullptr && declared != message.parameterType)
            {
                ReportError(
                    FormatString("The message: %s in the class with type index: %d uses a parameter type "
                                 "that is different from the message's parameter type: %s != %s.",
                                 message.messageName, static_cast<int>(i), declared->name,
                                 message.parameterType != nullptr ? message.parameterType->name : "null"));
                handles = false;
            }
            const size_t bit = i + j * m_Entries.size();
            if (handles)
                m_Handled[bit >> 5] |= 1u << (bit & 31);
            else
                m_Handled[bit >> 5] &= ~(1u << (bit & 31));
        }
    }
}

const MessageHandlerEntry* MessageHandler::GetEntry(std::uint32_t typeIndex) const
{
    return typeIndex < m_Entries.size() ? &m_Entries[typeIndex] : nullptr;
}

void MessageHandler::HandleMessage(Object* receiver, std::uint32_t typeIndex, std::int32_t messageID,
                                   MessageData& data) const
{
    const MessageHandlerEntry* entry = GetEntry(typeIndex);
    if (entry == nullptr)
        return;
    if (MessageHandlerFunction handler = entry->GetCallback(messageID))
        handler(receiver, messageID, data);
    else if (entry->GetScriptHandler() != nullptr)
        entry->GetScriptHandler()(receiver, messageID, data);
}

bool MessageHandler::CanHandleMessage(Object* receiver, std::uint32_t typeIndex,
                                      const MessageIdentifier& message) const
{
    const MessageHandlerEntry* entry = GetEntry(typeIndex);
    if (entry == nullptr)
        return false;
    if (entry->GetCallback(message.messageID) != nullptr)
        return true;
    if (entry->GetScriptHandler() == nullptr || !MessageGoesToScripts(message))
        return false;
    return entry->GetScriptCanHandle() == nullptr || entry->GetScriptCanHandle()(receiver, message.messageID);
}

void MessageHandler::Cleanup()
{
    m_Registry = nullptr;
    m_RootType = nullptr;
    m_Handled.clear();
    m_Handled.shrink_to_fit();
    m_Entries.clear();
    m_Entries.shrink_to_fit();
    m_TypeCount = 0;
    m_MessageCount = 0;
}
