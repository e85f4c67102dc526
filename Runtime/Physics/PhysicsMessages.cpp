#include "Runtime/Physics/PhysicsMessages.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Physics/Collider.h"

MessageIdentifier kOnCollisionEnter;
MessageIdentifier kOnCollisionExit;
MessageIdentifier kOnCollisionStay;
MessageIdentifier kForceRecreateCollider;
MessageIdentifier kOnTriggerEnter;
MessageIdentifier kOnTriggerExit;
MessageIdentifier kOnTriggerStay;
MessageIdentifier kOnJointBreak;
MessageIdentifier kOnDidVelocityChange;
MessageIdentifier kOnControllerColliderHit;

TypeInfo ControllerHitTag;

namespace
{
constexpr ClassID kFloatTypeID = 100002;
constexpr ClassID kCollisionTypeID = 100004;
constexpr ClassID kVector3fTypeID = 100005;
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
        RegisterMessageIdentifier(&kOnTriggerEnter, "OnTriggerEnter", MessageIdentifier::kSendToScripts,
                                  TypeOf<Collider>(), nullptr);
        RegisterMessageIdentifier(&kOnTriggerExit, "OnTriggerExit", MessageIdentifier::kSendToScripts,
                                  TypeOf<Collider>(), nullptr);
        // Tracked like the collision messages: it decides whether a trigger shape reports stays.
        RegisterMessageIdentifier(&kOnTriggerStay, "OnTriggerStay", kCollisionMessageOptions,
                                  TypeOf<Collider>(), nullptr);
        // Carries the break force.
        RegisterMessageIdentifier(&kOnJointBreak, "OnJointBreak", MessageIdentifier::kSendToScripts,
                                  GetNonObjectType(kFloatTypeID), nullptr);
        // Native components only: the rigidbody's new velocity.
        RegisterMessageIdentifier(&kOnDidVelocityChange, "OnDidVelocityChange",
                                  MessageIdentifier::kDontSendToDisabled |
                                      MessageIdentifier::kTrackedInMessageMask,
                                  GetNonObjectType(kVector3fTypeID), nullptr);
        RegisterMessageIdentifier(&kOnControllerColliderHit, "OnControllerColliderHit",
                                  MessageIdentifier::kSendToScripts, &ControllerHitTag, nullptr);
    }
};
RegisterPhysicsMessages s_RegisterPhysicsMessages;
} // namespace
