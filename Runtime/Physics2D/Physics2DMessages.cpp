#include "Runtime/Physics2D/Physics2DMessages.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

TypeInfo Collider2DTypeRecord;
TypeInfo CompositeCollider2DTypeRecord;
TypeInfo Joint2DTypeRecord;

MessageIdentifier kOnCompositeColliderAdded;
MessageIdentifier kOnCompositeColliderRemoved;
MessageIdentifier kOnCollisionEnter2D;
MessageIdentifier kOnCollisionExit2D;
MessageIdentifier kOnCollisionStay2D;
MessageIdentifier kOnTriggerEnter2D;
MessageIdentifier kOnTriggerExit2D;
MessageIdentifier kOnTriggerStay2D;
MessageIdentifier kOnJointBreak2D;

// Named by the library's link options, so that every program linking the module keeps these
// registrations although no code refers to them yet.
extern "C" const char MoxelPhysics2DMessagesLinked = 0;

namespace
{
constexpr ClassID kCollision2DTypeID = 100007;
constexpr std::int32_t kContactMessageOptions =
    MessageIdentifier::kSendToScripts | MessageIdentifier::kTrackedInMessageMask;

struct RegisterPhysics2DMessages
{
    RegisterPhysics2DMessages()
    {
        RegisterMessageIdentifier(&kOnCompositeColliderAdded, "OnCompositeColliderAdded",
                                  MessageIdentifier::kNoOptions, &CompositeCollider2DTypeRecord, nullptr);
        RegisterMessageIdentifier(&kOnCompositeColliderRemoved, "OnCompositeColliderRemoved",
                                  MessageIdentifier::kNoOptions, &CompositeCollider2DTypeRecord, nullptr);
        const TypeInfo* collision = GetNonObjectType(kCollision2DTypeID);
        RegisterMessageIdentifier(&kOnCollisionEnter2D, "OnCollisionEnter2D", kContactMessageOptions,
                                  collision, nullptr);
        RegisterMessageIdentifier(&kOnCollisionExit2D, "OnCollisionExit2D", kContactMessageOptions, collision,
                                  nullptr);
        RegisterMessageIdentifier(&kOnCollisionStay2D, "OnCollisionStay2D", kContactMessageOptions, collision,
                                  nullptr);
        RegisterMessageIdentifier(&kOnTriggerEnter2D, "OnTriggerEnter2D", MessageIdentifier::kSendToScripts,
                                  &Collider2DTypeRecord, nullptr);
        RegisterMessageIdentifier(&kOnTriggerExit2D, "OnTriggerExit2D", MessageIdentifier::kSendToScripts,
                                  &Collider2DTypeRecord, nullptr);
        RegisterMessageIdentifier(&kOnTriggerStay2D, "OnTriggerStay2D", MessageIdentifier::kSendToScripts,
                                  &Collider2DTypeRecord, nullptr);
        RegisterMessageIdentifier(&kOnJointBreak2D, "OnJointBreak2D", MessageIdentifier::kSendToScripts,
                                  &Joint2DTypeRecord, nullptr);
    }
} s_RegisterPhysics2DMessages;
} // namespace
