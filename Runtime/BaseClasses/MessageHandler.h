#pragma once
// MessageHandler: which class handles which message. Classes register native handler functions per
// message from their initialise hooks; a script class registers one catch-all script handler with
// its can-handle check. ResolveCallbacks then lets every class inherit what its bases handle and
// builds a bit matrix so that "does this class handle this message" is one bit test. Everything
// runs on the main thread: registration during engine start, queries afterwards, and
// HasMessageCallback only after ResolveCallbacks.

#include <cstdint>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class Object;
class TypeRegistry;

typedef void (*MessageHandlerFunction)(Object* receiver, std::int32_t messageID, MessageData& data);
typedef bool (*ScriptCanHandleMessageFunction)(Object* receiver, std::int32_t messageID);

// The handlers of one class, indexed by message ID; null where the class has none.
class MessageHandlerEntry
{
public:
    MessageHandlerEntry();

    // Grows both arrays to messageID + 1 with nulls first; false for a negative ID.
    bool RegisterCallback(std::int32_t messageID, MessageHandlerFunction handler,
                          const TypeInfo* parameterType);
    void SetScriptCallbacks(MessageHandlerFunction scriptHandler, ScriptCanHandleMessageFunction canHandle);
    // Takes from base every handler this entry lacks, and its script functions when this entry
    // has no script handler. What this entry registered itself stays.
    void InheritFrom(const MessageHandlerEntry& base);

    // A handler at the message's ID, or a script handler and a message scripts may receive.
    bool HasCallback(const MessageIdentifier& message) const;
    MessageHandlerFunction GetCallback(std::int32_t messageID) const;
    const TypeInfo* GetParameterType(std::int32_t messageID) const;
    MessageHandlerFunction GetScriptHandler() const { return m_ScriptHandler; }
    ScriptCanHandleMessageFunction GetScriptCanHandle() const { return m_ScriptCanHandle; }

private:
    dynamic_array<MessageHandlerFunction> m_Handlers;
    dynamic_array<const TypeInfo*> m_ParameterTypes;
    MessageHandlerFunction m_ScriptHandler;
    ScriptCanHandleMessageFunction m_ScriptCanHandle;
};

class MessageHandler
{
public:
    MessageHandler();

    // Stores the registry and the root class (Object), then numbers the registered messages. Run
    // after all classes are registered and numbered, before their initialise hooks.
    void Initialize(TypeRegistry* registry, const TypeInfo* rootType);

    // Stores the handler and its declared parameter type (null: none declared) for the message in
    // the class's entry. Refused with an error for a class without a type index or a message
    // without an ID.
    bool RegisterMessageCallback(const TypeInfo* type, const MessageIdentifier& message,
                                 MessageHandlerFunction handler, const TypeInfo* parameterType);
    bool SetScriptMessageCallbacks(const TypeInfo* type, MessageHandlerFunction scriptHandler,
                                   ScriptCanHandleMessageFunction canHandle);

    // Inheritance along the class tree, then the matrix. A handler declared with a parameter type
    // other than the message's is reported and left out of the matrix.
    void ResolveCallbacks();

    // One bit of the matrix; false outside it and before ResolveCallbacks.
    bool HasMessageCallback(std::uint32_t typeIndex, std::int32_t messageID) const
    {
        if (typeIndex >= static_cast<std::uint32_t>(m_TypeCount) || messageID < 0 ||
            messageID >= m_MessageCount)
            return false;
        const std::uint64_t bit = typeIndex + static_cast<std::uint64_t>(messageID) * m_TypeCount;
        return (m_Handled[bit >> 5] >> (bit & 31)) & 1u;
    }
    // Calls the class's handler for the message, else its script handler. The caller tested the
    // matrix first.
    void HandleMessage(Object* receiver, std::uint32_t typeIndex, std::int32_t messageID,
                       MessageData& data) const;
    // Like the matrix, but a script class asks the receiver's script whether it handles it.
    bool CanHandleMessage(Object* receiver, std::uint32_t typeIndex, const MessageIdentifier& message) const;

    // Forgets the registry and root class and frees the matrix and every entry.
    void Cleanup();

    // Null for a type index that has no entry.
    const MessageHandlerEntry* GetEntry(std::uint32_t typeIndex) const;
    int GetTypeCount() const { return m_TypeCount; }
    int GetMessageCount() const { return m_MessageCount; }

private:
    MessageHandlerEntry* EntryForRegistration(const TypeInfo* type);

    TypeRegistry* m_Registry;
    const TypeInfo* m_RootType;
    dynamic_array<std::uint32_t> m_Handled;
    dynamic_array<MessageHandlerEntry> m_Entries;
    std::int32_t m_TypeCount;
    std::int32_t m_MessageCount;
};

MessageHandler& GetMessageHandler();
