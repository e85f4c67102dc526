#include "Runtime/BaseClasses/TransformMessages.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

MessageIdentifier kOnTransformChanged;
MessageIdentifier kOnBeforeTransformParentChanged;
MessageIdentifier kOnTransformParentChanged;
MessageIdentifier kOnTransformChildrenChanged;

namespace
{
struct RegisterTransformMessages
{
    RegisterTransformMessages()
    {
        // Carries the change flags as an int.
        RegisterMessageIdentifier(&kOnTransformChanged, "OnTransformChanged",
                                  MessageIdentifier::kTrackedInMessageMask, GetNonObjectType(100000),
                                  nullptr);
        RegisterMessageIdentifier(&kOnBeforeTransformParentChanged, "OnBeforeTransformParentChanged",
                                  MessageIdentifier::kSendToScripts, nullptr, nullptr);
        RegisterMessageIdentifier(&kOnTransformParentChanged, "OnTransformParentChanged",
                                  MessageIdentifier::kSendToScripts, nullptr, nullptr);
        RegisterMessageIdentifier(&kOnTransformChildrenChanged, "OnTransformChildrenChanged",
                                  MessageIdentifier::kSendToScripts, nullptr, nullptr);
    }
} s_RegisterTransformMessages;
} // namespace
