#include "Runtime/Physics/PhysicsMessages.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

MessageIdentifier kOnCollisionEnter;
MessageIdentifier kOnCollisionExit;
MessageIdentifier kOnCollisionStay;
MessageIdentifier kForceRecreateCollider;

namespace
{
constexpr ClassID kCollisionTypeID = 100004;
constexpr std::int32_t kCollisionMessageOptions =
    MessageIdentifier::kSendToScripts | MessageIdentifier::kTrackedInMessageMask;

struct RegisterPhysicsMessages
{
    RegisterPhysicsMessages()
    {
        RegisterMessageIdentifier(&kOnCollisionEnter, "OnCollisionEnter", kCollisionMessageOptions,
                                  GetNonObjectType(kCollisionTypeID), nullptr);
        RegisterMessageIdentifier(&kOnCollisionExit, "OnCollisionExit", kCollisionMessageOptions,
                                  GetNonObjectType(kCollisionTypeID), nullptr);
        RegisterMessageIdentifier(&kOnCollisionStay, "OnCollisionStay", kCollisionMessageOptions,
                                  GetNonObjectType(kCollisionTypeID), nullptr);
        RegisterMessageIdentifier(&kForceRecreateCollider, "ForceRecreateCollider",
                                  MessageIdentifier::kNoOptions, nullptr, nullptr);
    }
};
RegisterPhysicsMessages s_RegisterPhysicsMessages;
} // namespace
