#pragma once
// The messages a camera sends to the components of the objects it renders: before it culls,
// before and after it renders, and to each visible object before it is drawn (tracked in the
// supported-message mask, so a camera asks only objects that handle it).
// Registered before the entry point runs, like every module's messages; numbered at engine start.

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnWillRenderObject;
