#pragma once
// The messages of the animator and its assets: root motion to apply (to scripts, and the built-in
// form with the motion record), the inverse-kinematics pass of a layer (its index), and changes of
// a motion or an avatar that the animators using them must pick up.
// Registered before the entry point runs, like every module's messages; numbered at engine start.

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kOnAnimatorMove;
extern MessageIdentifier kOnAnimatorMoveBuiltin;
extern MessageIdentifier kOnAnimatorIK;
extern MessageIdentifier kOnDidModifyMotion;
extern MessageIdentifier kOnDidDeleteMotion;
extern MessageIdentifier kOnDidModifyAvatar;
