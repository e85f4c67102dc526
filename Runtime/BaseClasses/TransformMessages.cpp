#include "Runtime/BaseClasses/TransformMessages.h"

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
        // The int parameter names no type record: the plain value types' records cannot be reached
        // from here, so handlers register this message without a declared parameter type.
        RegisterMessageIdentifier(&kOnTransformChanged, "OnTransformChanged",
                                  MessageIdentifier::kTrackedInMessageMask, nullptr, nullptr);
        RegisterMessageIdentifier(&kOnBeforeTransformParentChanged, "OnBeforeTransformParentChanged",
                                  MessageIdentifier::kSendToScripts, nullptr, nullptr);
        RegisterMessageIdentifier(&kOnTransformParentChanged, "OnTransformParentChanged",
                                  MessageIdentifier::kSendToScripts, nullptr, nullptr);
        RegisterMessageIdentifier(&kOnTransformChildrenChanged, "OnTransformChildrenChanged",
                                  MessageIdentifier::kSendToScripts, nullptr, nullptr);
    }
} s_RegisterTransformMessages;
} // namespace
