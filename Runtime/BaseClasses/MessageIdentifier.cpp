#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The supported-message mask of a component is 32 bits wide.
constexpr int kMessageMaskBits = 32;

MessageIdentifierList* s_MessageList = nullptr;
int s_MaskedMessageCount = 0;

void FreeMessageList(void*)
{
    MOXEL_DELETE(s_MessageList, kMemPermanent);
    s_MessageList = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_MessageListCleanup(nullptr, &FreeMessageList, 0);

void ReportError(const core::string& message)
{
    ReportLogMessage(message.c_str(), 0, "", 0, kLogModeError, 0, 0, 0);
}

// The first definition seen of each name, sorted by name, to find later definitions that disagree.
struct NameEntry
{
    const char* name;
    const MessageIdentifier* first;
};

void CheckAgainstEarlierDefinition(const MessageIdentifier& earlier, const MessageIdentifier& later)
{
    if (earlier.parameterType != later.parameterType ||
        earlier.scriptParameterName != later.scriptParameterName)
    {
        const core::string text = FormatString(
            "There are conflicting definitions of the message: %s. The parameter of one message has "
            "to be the same across all definitions of that message.",
            later.messageName);
        // Each disagreement is its own report.
        if (earlier.parameterType != later.parameterType)
            ReportError(text);
        if (earlier.scriptParameterName != later.scriptParameterName)
            ReportError(text);
    }
    if (earlier.options != later.options)
        ReportError(ConcatStrings("There are conflicting options of the message: ", later.messageName));
}

void ReportConflictingDefinitions(const MessageIdentifierList& list)
{
    dynamic_array<NameEntry> names(kMemTempAlloc);
    for (const MessageIdentifier* message : list)
    {
        NameEntry* place = std::lower_bound(names.begin(), names.end(), message->messageName,
                                            [](const NameEntry& entry, const char* name)
                                            { return std::strcmp(entry.name, name) < 0; });
        if (place != names.end() && std::strcmp(place->name, message->messageName) == 0)
            CheckAgainstEarlierDefinition(*place->first, *message);
        else
            names.insert(place, NameEntry{message->messageName, message});
    }
}

bool IsTracked(const MessageIdentifier* message)
{
    return (message->options & MessageIdentifier::kTrackedInMessageMask) != 0;
}
} // namespace

void RegisterMessageIdentifier(MessageIdentifier* id, const char* name, std::int32_t options,
                               const TypeInfo* parameterType, const char* scriptParameterName)
{
    if (id == nullptr || name == nullptr)
        return;
    id->messageName = name;
    id->scriptParameterName = scriptParameterName;
    id->messageID = -1;
    id->parameterType = parameterType;
    id->options = options;
    if (s_MessageList == nullptr)
        s_MessageList = MOXEL_NEW(MessageIdentifierList, kMemPermanent, kMemDynamicArray);
    if (s_MessageList != nullptr)
        s_MessageList->push_back(id);
}

MessageIdentifierList* GetMessageIdentifierList()
{
    return s_MessageList;
}

MessageIdentifier* GetMessageIdentifier(std::int32_t id)
{
    if (s_MessageList == nullptr || id < 0 || static_cast<size_t>(id) >= s_MessageList->size())
        return nullptr;
    return (*s_MessageList)[id];
}

int GetMaskedMessageCount()
{
    return s_MaskedMessageCount;
}

const TypeInfo* GetMessageParameterType(std::int32_t id)
{
    const MessageIdentifier* message = GetMessageIdentifier(id);
    return message != nullptr ? message->parameterType : nullptr;
}

bool MessageHasParameterType(std::int32_t id, const TypeInfo* type)
{
    return GetMessageParameterType(id) == type;
}

int AssignMessageIDs(MessageIdentifierList& list)
{
    ReportConflictingDefinitions(list);
    std::sort(list.begin(), list.end(),
              [](const MessageIdentifier* a, const MessageIdentifier* b)
              {
                  if (IsTracked(a) != IsTracked(b))
                      return IsTracked(a);
                  return std::strcmp(a->messageName, b->messageName) < 0;
              });
    int maskedCount = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        list[i]->messageID = static_cast<std::int32_t>(i);
        if (IsTracked(list[i]))
            ++maskedCount;
    }
    // Beyond the mask's width the bit of a message would land on another message's bit.
    if (maskedCount > kMessageMaskBits)
        ReportError(
            FormatString("%d messages are tracked in the supported-message mask, which holds only %d.",
                         maskedCount, kMessageMaskBits));
    return maskedCount;
}

void AssignMessageIDs()
{
    // After the runtime's clean-ups freed the list the records keep their numbers, and so does the
    // count: an engine started again in the same process sees the same messages.
    if (s_MessageList != nullptr)
        s_MaskedMessageCount = AssignMessageIDs(*s_MessageList);
}
