#pragma once
// Messages notify the components of a game object of an event without knowing their classes. Each
// message is one static MessageIdentifier record that its module registers from a static
// constructor, before the entry point runs. Message IDs are not persistent: AssignMessageIDs
// numbers all registered messages once at engine start (messages tracked in the supported-message
// mask first, then by name), and only then are messageID and the list's index order valid.
// Registration and numbering happen on the start-up thread; afterwards everything here is read-only.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

struct TypeInfo;

struct MessageIdentifier
{
    enum Options : std::int32_t
    {
        kNoOptions = 0,
        // Script behaviours may receive it through their script handler.
        kSendToScripts = 1,
        // Script delivery skips a disabled behaviour.
        kDontSendToDisabled = 4,
        // Numbered below 32, with a bit in the components' 32-bit supported-message mask.
        kTrackedInMessageMask = 8,
    };

    const char* messageName;
    // The script-side type an int parameter is presented as; null for most messages.
    const char* scriptParameterName;
    std::int32_t messageID;
    // The type of the value the message carries; null when it carries none. Only the address
    // matters, so a class's type record may be named before its class registers.
    const TypeInfo* parameterType;
    std::int32_t options;
};

// The argument of one delivery. A message without parameter is sent with all three null.
struct MessageData
{
    const TypeInfo* type;
    // An int, float or bool in the low bytes, or a pointer to the carried object or record.
    std::uint64_t data;
    // A managed object, used only by the controller-collider-hit parameter.
    void* scriptingObject;
};

typedef dynamic_array<MessageIdentifier*> MessageIdentifierList;

// Fills the record (messageID -1) and appends it to the registered-message list, creating the list
// on first use.
void RegisterMessageIdentifier(MessageIdentifier* id, const char* name, std::int32_t options,
                               const TypeInfo* parameterType, const char* scriptParameterName);

// Registration order until AssignMessageIDs, message-ID order after it. Null before any message
// registered and after the runtime clean-ups.
MessageIdentifierList* GetMessageIdentifierList();
// Entry id of the list; null when id is outside it.
MessageIdentifier* GetMessageIdentifier(std::int32_t id);
// The number of kTrackedInMessageMask messages; they hold the IDs 0 to this count - 1.
int GetMaskedMessageCount();
const TypeInfo* GetMessageParameterType(std::int32_t id);
bool MessageHasParameterType(std::int32_t id, const TypeInfo* type);

// Numbers the registered messages. Conflicting definitions of one name are reported, and every
// definition keeps its own number.
void AssignMessageIDs();
// The same numbering over any list; returns its masked-message count.
int AssignMessageIDs(MessageIdentifierList& list);
