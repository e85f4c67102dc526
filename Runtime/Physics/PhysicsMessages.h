#pragma once
// The collision messages of the physics module, tracked in the components' supported-message mask
// (a shape asks for contact reports only when its game object handles one of them), and the
// request that makes the colliders below a rigidbody create their shapes again; the trigger,
// joint-break and character-controller messages to scripts, and the velocity change that native
// components of a rigidbody track.

#include <cstdint>

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kForceRecreateCollider;
// Carry the other collider.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnDidVelocityChange;
// Carries the managed hit object the character controller fills for each hit (ControllerHitTag).
extern MessageIdentifier kOnControllerColliderHit;

struct TypeInfo;
// Type record marking a managed controller-hit argument; it stays unregistered.
extern TypeInfo ControllerHitTag;

// The mask bit of a tracked message (0 before the messages are numbered).
inline std::uint32_t MessageMaskBit(const MessageIdentifier& message)
{
    return message.messageID >= 0 && message.messageID < 32 ? 1u << message.messageID : 0u;
}
