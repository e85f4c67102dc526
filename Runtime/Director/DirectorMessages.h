#pragma once
// The messages of animator override controllers: the controller or one of its override clips
// changed, so the animators that play it rebuild their bindings.
// Registered before the entry point runs, like every module's messages; numbered at engine start.

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kOnDidModifyAnimatorController;
extern MessageIdentifier kOnDidModifyOverrideClip;
