#include "Runtime/Player/PlayerMessages.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

MessageIdentifier kOnApplicationPause;
MessageIdentifier kOnApplicationFocus;
MessageIdentifier kOnApplicationQuit;

// Named by the library's link options, so that every program linking the player keeps these
// registrations also when it does not use the code that sends them.
extern "C" const char MoxelPlayerMessagesLinked = 0;

namespace
{
constexpr ClassID kBoolTypeID = 100001;

struct RegisterPlayerMessages
{
    RegisterPlayerMessages()
    {
        RegisterMessageIdentifier(&kOnApplicationPause, "OnApplicationPause",
                                  MessageIdentifier::kSendToScripts, GetNonObjectType(kBoolTypeID), nullptr);
        RegisterMessageIdentifier(&kOnApplicationFocus, "OnApplicationFocus",
                                  MessageIdentifier::kSendToScripts, GetNonObjectType(kBoolTypeID), nullptr);
        RegisterMessageIdentifier(&kOnApplicationQuit, "OnApplicationQuit", MessageIdentifier::kSendToScripts,
                                  nullptr, nullptr);
    }
} s_RegisterPlayerMessages;
} // namespace
