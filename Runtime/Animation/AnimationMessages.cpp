#include "Runtime/Animation/AnimationMessages.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

MessageIdentifier kOnAnimatorMove;
MessageIdentifier kOnAnimatorMoveBuiltin;
MessageIdentifier kOnAnimatorIK;
MessageIdentifier kOnDidModifyMotion;
MessageIdentifier kOnDidDeleteMotion;
MessageIdentifier kOnDidModifyAvatar;

// Named by the library's link options, so that every program linking the module keeps these
// registrations although no code refers to them yet.
extern "C" const char MoxelAnimationMessagesLinked = 0;

namespace
{
constexpr ClassID kIntTypeID = 100000;
constexpr ClassID kRootMotionDataTypeID = 100006;

struct RegisterAnimationMessages
{
    RegisterAnimationMessages()
    {
        RegisterMessageIdentifier(&kOnAnimatorMove, "OnAnimatorMove",
                                  MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled |
                                      MessageIdentifier::kTrackedInMessageMask,
                                  nullptr, nullptr);
        RegisterMessageIdentifier(&kOnAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin",
                                  MessageIdentifier::kNoOptions, GetNonObjectType(kRootMotionDataTypeID),
                                  nullptr);
        RegisterMessageIdentifier(&kOnAnimatorIK, "OnAnimatorIK",
                                  MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled |
                                      MessageIdentifier::kTrackedInMessageMask,
                                  GetNonObjectType(kIntTypeID), nullptr);
        RegisterMessageIdentifier(&kOnDidModifyMotion, "OnDidModifyMotion", MessageIdentifier::kNoOptions,
                                  nullptr, nullptr);
        RegisterMessageIdentifier(&kOnDidDeleteMotion, "OnDidDeleteMotion", MessageIdentifier::kNoOptions,
                                  nullptr, nullptr);
        RegisterMessageIdentifier(&kOnDidModifyAvatar, "OnDidModifyAvatar", MessageIdentifier::kNoOptions,
                                  nullptr, nullptr);
    }
} s_RegisterAnimationMessages;
} // namespace
