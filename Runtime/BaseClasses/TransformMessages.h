#pragma once
// The messages of the transform tree. "OnTransformChanged" carries the TransformChangedFlags of
// the change (Transform.h) and is tracked in the supported-message mask, so a transform knows
// whether anything on its game object listens; the three structural messages carry nothing.

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kOnTransformChanged;
extern MessageIdentifier kOnBeforeTransformParentChanged;
extern MessageIdentifier kOnTransformParentChanged;
extern MessageIdentifier kOnTransformChildrenChanged;
