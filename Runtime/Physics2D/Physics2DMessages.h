#pragma once
// The messages of 2-D physics: contacts and triggers of 2-D colliders (the contact messages are
// tracked in the supported-message mask, so a collider asks for contact reports only when its
// game object handles one), broken 2-D joints, and a composite collider gaining or losing a member.
// Registered before the entry point runs, like every module's messages; numbered at engine start.

#include "Runtime/BaseClasses/MessageIdentifier.h"

struct TypeInfo;

// The class records that these messages name as their argument types. The 2-D physics classes
// register with these records as their storage when their code arrives; until then they stay
// unregistered.
extern TypeInfo Collider2DTypeRecord;
extern TypeInfo CompositeCollider2DTypeRecord;
extern TypeInfo Joint2DTypeRecord;

// Carry the composite collider.
extern MessageIdentifier kOnCompositeColliderAdded;
extern MessageIdentifier kOnCompositeColliderRemoved;
// Carry the contact record (Collision2D).
extern MessageIdentifier kOnCollisionEnter2D;
extern MessageIdentifier kOnCollisionExit2D;
extern MessageIdentifier kOnCollisionStay2D;
// Carry the other collider.
extern MessageIdentifier kOnTriggerEnter2D;
extern MessageIdentifier kOnTriggerExit2D;
extern MessageIdentifier kOnTriggerStay2D;
// Carries the joint that broke.
extern MessageIdentifier kOnJointBreak2D;
